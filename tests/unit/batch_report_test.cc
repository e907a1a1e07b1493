#include "batch/batch_report.h"

#include <gtest/gtest.h>

#include <string>

TEST(BatchReport, TerminalWidthCountsColumns) {
  struct Case {
    const char* text;
    size_t columns;
  } cases[] = {
      {"", 0},
      {"page.html", 9},
      {"caf\xc3\xa9", 4},
      {"\xe2\x82\xac", 1},
      {"\xe6\xbc\xa2\xe5\xad\x97", 4},  // two wide characters
      {"e\xcc\x81", 1},                 // a combining accent takes no column
      {"\xf0\x9f\x98\x80", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(terminalWidth(c.text), c.columns) << c.text;
}

TEST(BatchReport, EndOfWidthCutsAtCharacters) {
  EXPECT_EQ(endOfWidth("short.html", 60), "short.html");
  EXPECT_EQ(endOfWidth("abcdefghij", 8), "...fghij");
  // Never inside a character, and never wider than asked: a wide one that does not fit is left.
  EXPECT_EQ(endOfWidth("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 4), "...\xc3\xa9");
  EXPECT_EQ(endOfWidth("a\xe6\xbc\xa2\xe5\xad\x97", 4), "...");
  EXPECT_EQ(endOfWidth("aa\xe6\xbc\xa2\xe5\xad\x97", 5), "...\xe5\xad\x97");
}
