#include "markdown/heading_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(HeadingIds, TextBecomesAnId) {
  struct Case {
    const char* text;
    const char* id;
  } cases[] = {
      {"Getting Started", "getting-started"},
      {"  Trimmed  ", "trimmed"},
      {"What's new in 2.0?", "whats-new-in-20"},
      {"A & B", "a--b"},
      {"snake_case and kebab-case", "snake_case-and-kebab-case"},
      {"TAB\there", "tab-here"},
      {"Über Größe", "Über-größe"},           // non-ASCII letters are kept as they are
      {"Café — «déjà vu»", "café--déjà-vu"},  // Unicode punctuation is dropped
      {"no\xC2\xA0"
       "break",
       "no-break"},  // a Unicode space is a blank
      {"日本語の見出し", "日本語の見出し"},
      {"!!!", "section"},
      {"", "section"},
  };
  for (const Case& c : cases) EXPECT_EQ(headingIdBase(c.text), c.id) << c.text;
}

TEST(HeadingIds, RepeatedIdsGetNumbers) {
  HeadingIds ids;
  std::vector<std::string> given;
  for (const char* text : {"Intro", "Intro", "Intro 1", "Intro", "!", "?", "Intro-3"}) {
    given.push_back(ids.next(text));
  }
  // "Intro 1" had its id taken already, and takes the next free number.
  EXPECT_EQ(given, (std::vector<std::string>{"intro", "intro-1", "intro-1-1", "intro-2", "section",
                                             "section-1", "intro-3"}));
}

TEST(HeadingIds, ManyEqualHeadingsStayUnique) {
  HeadingIds ids;
  std::string last;
  for (int i = 0; i < 20000; ++i) last = ids.next("Same");
  EXPECT_EQ(last, "same-19999");
}
