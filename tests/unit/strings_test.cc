/*
 * Pins the edge cases of the text helpers: replacing, cutting a path at its last separator, taking
 * either end of a text, and searching for a tag. Most cases sit in tables, and a failure in those
 * prints the input.
 */
#include "text/strings.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapOrRescan) {
  struct Case {
    const char* subject;
    const char* pattern;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"a/b/c", "/", "\\", "a\\b\\c"},
      {"xxx", "xx", "y", "yx"},      // non-overlapping, third byte copied
      {"aaa", "a", "aa", "aaaaaa"},  // replaced text is not scanned again
      {"ab", "abc", "z", "ab"},      // subject shorter than the pattern
      {"", "/", "\\", ""},
      {"@[MenuTitle]@[MenuTitle]", "@[MenuTitle]", "T", "TT"},
      {"no match", "zz", "y", "no match"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replaceAll(c.subject, c.pattern, c.replacement), c.expected) << c.subject;
  }
}

// Both separators count, whichever comes last. A path whose only separator leads it gives the same
// empty text as one with none, so "\page.tpl" and "page.tpl" cannot be told apart by the result.
TEST(DirectoryOf, TakesTextBeforeLastSeparator) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"a\\b\\c.html", "a\\b"}, {"page.tpl", ""},   {"dir\\", "dir"},  {"\\page.tpl", ""},
      {"a/b/c.html", "a/b"},    {"a\\b/c", "a\\b"}, {"a/b\\c", "a/b"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(directoryOf(c.path), c.expected) << c.path;
}

TEST(LeftRightOf, ClampToTheText) {
  EXPECT_EQ(leftOf("index.html.de", 10), "index.html");
  EXPECT_EQ(leftOf("ab", 5), "ab");
  EXPECT_EQ(rightOf("index.html.de", 3), ".de");
  EXPECT_EQ(rightOf("ab", 3), "ab");
  EXPECT_EQ(rightOf("", 3), "");
}

TEST(FindTag, FindsWhatStrstrFinds) {
  const char* texts[] = {
      "",          "no tag here",  "@[DefTag:a]", "x@@[DefTag:a]", "@[Def@[DefTag:b]",
      "@[DefTag:", "text @[DefTa", "@",           "@@@",           "@[Include:x]@[DefTag:y]",
  };
  for (const char* tag : {"@[DefTag:", "@[Include:", "@["}) {
    // Compares pointers, not text: both searches must stop at the same place or both return null,
    // also for a tag cut short by the end.
    for (const char* text : texts) EXPECT_EQ(findTag(text, tag), strstr(text, tag)) << text;
  }
}
