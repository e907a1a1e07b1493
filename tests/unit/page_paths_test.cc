/*
 * Checks the functions that bring page paths to one form, link one page to another, escape paths
 * for URLs, and tell whether a set of pages may lie where other pages are written. Each test runs
 * fixed strings through one function and shares no state with the others.
 */
#include "lists/page_paths.h"

#include <gtest/gtest.h>

// A path that leads outside gives false, yet the result is still written: its backslashes become
// slashes, while its '..' steps stay as they were.
TEST(NormalPagePath, IsOneFormWhateverTheCommandLineWrote) {
  struct Case {
    const char* path;
    bool inside;
    const char* normal;
  } cases[] = {
      {"index.html", true, "index.html"},      {"./posts\\a.html", true, "posts/a.html"},
      {"posts//a.html", true, "posts/a.html"}, {"a/../b/./c.html", true, "b/c.html"},
      {"../x.html", false, "../x.html"},       {"a/../../x.html", false, "a/../../x.html"},
      {"/srv/x.html", false, "/srv/x.html"},   {"C:\\site\\x.html", false, "C:/site/x.html"},
  };
  for (const Case& c : cases) {
    std::string normal;
    EXPECT_EQ(normalPagePath(c.path, &normal), c.inside) << c.path;
    EXPECT_EQ(normal, c.normal) << c.path;
  }
}

// Leading folders that both paths share are dropped, and each folder left over in the source costs
// one '../': from page/2/ to page/3/ only the 2 is left, which gives ../3/index.html.
TEST(PageLink, LeadsFromOnePageToAnother) {
  struct Case {
    const char* from;
    const char* to;
    const char* link;
  } cases[] = {
      {"index.html", "posts/a.html", "posts/a.html"},
      {"posts/a.html", "posts/b.html", "b.html"},
      {"posts/a.html", "index.html", "../index.html"},
      {"tags/river/index.html", "posts/a.html", "../../posts/a.html"},
      {"page/2/index.html", "page/3/index.html", "../3/index.html"},
      {"posts2/a.html", "posts/b.html", "../posts/b.html"},  // whole names only
      {"a.html", "my page #1?.html", "my%20page%20%231%3F.html"},
      {"a.html", "caf\xc3\xa9.html", "caf\xc3\xa9.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(pageLink(c.from, c.to), c.link) << c.from << " " << c.to;
}

TEST(RootPath, IsTheWayUp) {
  EXPECT_EQ(rootPath("index.html"), "");
  EXPECT_EQ(rootPath("books/month.html"), "../");
  EXPECT_EQ(rootPath("en/books/book01.html"), "../../");
}

// With true, bytes beyond ASCII are escaped too: the two UTF-8 bytes of the accented letter become
// %C3%A9.
TEST(EscapedUrlPath, EscapesAllButAsciiForXml) {
  EXPECT_EQ(escapedUrlPath("caf\xc3\xa9 & co/x.html", false), "caf\xc3\xa9%20%26%20co/x.html");
  EXPECT_EQ(escapedUrlPath("caf\xc3\xa9.html", true), "caf%C3%A9.html");
}

// The answer is false only where both folders are spelled out and differ; a wildcard in either
// folder gives true.
TEST(MayHoldPagesOf, TellsASetFromPagesInAnotherFolder) {
  struct Case {
    const char* pattern;
    const char* output;
    bool may;
  } cases[] = {
      {"news/*.html", "news/*.html", true},       {"news/*.html", "*.html", false},
      {"news/*.html", "./news\\*.html", true},    {"*.html", "news/*.html", false},
      {"**.html", "news/*.html", true},  // a wildcard leaves the set's folder open
      {"news/*.html", "**.html", true},  // and the pages'
      {"*/index.html", "news/*.html", true},      {"news/a.html", "news/*.html", true},
      {"blog/news/*.html", "news/*.html", false},
  };
  for (const Case& c : cases) EXPECT_EQ(mayHoldPagesOf(c.pattern, c.output), c.may) << c.pattern;
}
