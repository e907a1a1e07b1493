#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShownText, EscapesEveryControlByteButTab) {
  struct Case {
    std::string text;
    const char* shown;
  } cases[] = {
      {"plain text, caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "plain text, caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"tab\tstays", "tab\tstays"},
      {"line\nfeed", "line\\nfeed"},
      {"carriage\rreturn", "carriage\\rreturn"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x7f", "\\x7f"},
      // C1 controls: in UTF-8 (U+009B, a one-byte CSI for some terminals), and as lone bytes.
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},
      {"\x9b"
       "2J",
       "\\x9b2J"},
      // Bytes of another encoding that are no controls stay as they are.
      {"caf\xe9 \xa0", "caf\xe9 \xa0"},
      {"\xc2\xa0", "\xc2\xa0"},
  };
  for (const Case& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.shown;
}

TEST(ShownText, LinesKeepTheirLineFeeds) {
  EXPECT_EQ(shownLines("one\ntwo\x1b[K\n"), "one\ntwo\\x1b[K\n");
  EXPECT_EQ(shownLines("a\r\n"), "a\\r\n");
}
