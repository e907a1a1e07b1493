#include "page/dep_file.h"

#include <gtest/gtest.h>

TEST(EscapeForMake, EscapesWhatMakeWouldSplitOrExpand) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"site/page.tpl", "site/page.tpl"},
      {"my page.html", "my\\ page.html"},
      {"a  b", "a\\ \\ b"},
      {"tab\tname", "tab\\\tname"},
      {"#1.inc", "\\#1.inc"},
      {"$x.inc", "$$x.inc"},
      {"$$", "$$$$"},
      {"a b#c$d", "a\\ b\\#c$$d"},
      // A backslash counts only in front of a blank or '#': each one there is doubled, so make
      // still reads one backslash per backslash of the name.
      {"dir\\file", "dir\\file"},
      {"a\\b c.html", "a\\b\\ c.html"},
      {"a\\b c\\d e.html", "a\\b\\ c\\d\\ e.html"},
      {"dir\\ file", "dir\\\\\\ file"},
      {"dir\\\\#file", "dir\\\\\\\\\\#file"},
      {"dir\\$x", "dir\\$$x"},
      {"trail\\", "trail\\"},
      {"c:/pages/x.html", "c:/pages/x.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeForMake(c.path), c.expected) << c.path;
}
