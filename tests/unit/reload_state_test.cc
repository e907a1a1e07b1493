/*
 * Pins the JSON that ReloadState hands out: apply() takes in one round and returns its message,
 * hello() tells the state as it stands. One object goes through four rounds in a fixed order,
 * since each expected text depends on the count and the failures left by the rounds before. The
 * quoting of strings and the spelling of paths seen in those messages are tested separately first.
 */
#include "serve/reload_state.h"

#include <gtest/gtest.h>

TEST(JsonString, EscapesAndKeepsOnlyUtf8) {
  struct Case {
    std::string text;
    // A text with a zero byte in it needs its length given, 12 here, since a std::string made from
    // a bare literal ends at the first zero.
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"plain </script>", "\"plain </script>\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\nline", "\"tab\\there\\nline\""},
      {std::string("nul\0esc\x1b[1m\x7f", 12), "\"nul\\u0000esc\\u001b[1m\\u007f\""},
      {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80\""},
      // The first and last of two and three bytes (U+0080, U+00BF, U+0800, U+FFFD).
      {"\xC2\x80\xC2\xBF \xE0\xA0\x80\xEF\xBF\xBD",
       "\"\xC2\x80\xC2\xBF \xE0\xA0\x80\xEF\xBF\xBD\""},
      // Cut, stray, overlong, surrogate and too large sequences: one U+FFFD per byte.
      {"cut \xC3", "\"cut \xEF\xBF\xBD\""},
      {"\x80x", "\"\xEF\xBF\xBDx\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

TEST(ClientPath, SlashesWithoutLeaders) {
  EXPECT_EQ(clientPath("docs\\guide.html"), "docs/guide.html");
  EXPECT_EQ(clientPath("./a.css"), "a.css");
  EXPECT_EQ(clientPath(".\\.\\a.css"), "a.css");
  EXPECT_EQ(clientPath("/a.html"), "a.html");
  // A leading dot goes only together with a slash right after it, so a hidden name keeps its dot.
  EXPECT_EQ(clientPath(".hidden/a"), ".hidden/a");
}

TEST(ReloadState, AFailureLastsUntilItsPageIsMadeAgain) {
  ReloadState state("id");
  EXPECT_EQ(state.hello(), R"({"type":"hello","server":"id","round":0,"failed":[]})");
  ReloadRound failed;
  failed.failed.push_back(PageFailure{"docs\\a.html", {"a.txt:1: error", "^"}});
  EXPECT_EQ(state.apply(failed),
            R"({"type":"round","round":1,"changed":[],"failed":[{"page":"docs/a.html",)"
            R"("round":1,"lines":["a.txt:1: error","^"]}]})");
  ReloadRound other;
  other.changed.push_back("b.html");
  EXPECT_EQ(state.apply(other),
            R"({"type":"round","round":2,"changed":["b.html"],"failed":[{"page":"docs/a.html",)"
            R"("round":1,"lines":["a.txt:1: error","^"]}]})");
  // The failure came in as docs\a.html and the page is now changed as docs/a.html: both spellings
  // must meet for the failure to be cleared.
  ReloadRound fixed;
  fixed.changed.push_back("docs/a.html");
  fixed.failed.push_back(PageFailure{"", {"batch.txt: cannot be read"}});
  EXPECT_EQ(state.apply(fixed),
            R"({"type":"round","round":3,"changed":["docs/a.html"],"failed":[{"page":"",)"
            R"("round":3,"lines":["batch.txt: cannot be read"]}]})");
  // An empty round still raises the count, and it drops the failure with the empty page name
  // although no changed page names it.
  EXPECT_EQ(state.apply(ReloadRound()), R"({"type":"round","round":4,"changed":[],"failed":[]})");
  EXPECT_EQ(state.hello(), R"({"type":"hello","server":"id","round":4,"failed":[]})");
}
