/*
 * Runs readFrontMatter over literal texts and checks what it hands back: the entries, the offset
 * where the body starts, or an error with the offset of its line. Well-formed texts are compared
 * entry by entry through entriesOf, which leaves the line offsets to a test of their own. Refused
 * texts must still count as front matter, but give no entries and a body start of 0. The cases sit
 * in tables, and the loops print a row's text when a check on it fails.
 */
#include "markdown/front_matter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Drops the line offsets, so that a whole result compares with a table row by one ==, order
// included.
Entries entriesOf(const FrontMatter& front) {
  Entries entries;
  for (const FrontMatterEntry& entry : front.entries) entries.emplace_back(entry.name, entry.value);
  return entries;
}

}  // namespace

// A list comes back as one string joined with ", ": [news, 'a, b', "c"] gives "news, a, b, c",
// where the comma inside an item looks like the ones between items. A # starts a note only after a
// blank, so a#b stays whole while "value # a note" gives "value".
TEST(FrontMatter, ReadsNamesAndValues) {
  struct Case {
    const char* text;
    Entries entries;
  } cases[] = {
      {"---\ntitle: Our news\nauthor:   Ann  \n---\n", {{"title", "Our news"}, {"author", "Ann"}}},
      {"---\nempty:\nhash: a#b\ncomment: value # a note\nurl: http://x/y?a=b:c\n---\n",
       {{"empty", ""}, {"hash", "a#b"}, {"comment", "value"}, {"url", "http://x/y?a=b:c"}}},
      {"---\ns: 'it''s # not a comment'\nd: \"tab\\there \\\"q\\\" \\u00e9\\x41\\\\\" # "
       "note\n---\n",
       {{"s", "it's # not a comment"},
        {"d",
         "tab\there \"q\" \xC3\xA9"
         "A\\"}}},
      {"---\ntags: [news, 'a, b', \"c\"]\nnone: []\n---\n",
       {{"tags", "news, a, b, c"}, {"none", ""}}},
      {"---\ntags:\n  - one\n  - 'two'\n\n  # between\n- three # note\nnext: x\n---\n",
       {{"tags", "one, two, three"}, {"next", "x"}}},
      // Blank lines, comments, CRLF line ends, and a byte-order mark before the first line.
      {"\xEF\xBB\xBF---\r\n# about\r\n\r\nname: value\r\n---  \r\nbody", {{"name", "value"}}},
      {"---\n---\n", {}},
      {"---\nmeta-name_2.x: 1\n---\n", {{"meta-name_2.x", "1"}}},
  };
  for (const Case& c : cases) {
    FrontMatter front = readFrontMatter(c.text);
    EXPECT_TRUE(front.present) << c.text;
    EXPECT_EQ(front.error, "") << c.text;
    EXPECT_EQ(entriesOf(front), c.entries) << c.text;
  }
}

TEST(FrontMatter, GivesTheBodyAndEachLine) {
  std::string text = "---\ntitle: A\n\nlist:\n - x\n---\n# Body\n";
  FrontMatter front = readFrontMatter(text);
  EXPECT_EQ(front.bodyStart, text.find("# Body"));
  ASSERT_EQ(front.entries.size(), 2u);
  // Offsets count from the start of the text, opening line included: "title" is at 4, and "list"
  // at 14, past the empty line at 13. An entry whose items follow on later lines still points at
  // its name.
  EXPECT_EQ(front.entries[0].line, text.find("title"));
  EXPECT_EQ(front.entries[1].line, text.find("list"));

  // Either of two answers passes here: no front matter, or front matter with an error. "--- \nx:
  // y\n" needs that choice, since it has no closing line and must not be taken as good even if its
  // first line counts as an opening one.
  for (const char* none : {"# Title\n---\n", "--- \nx: y\n", "----\n", " ---\n", "", "---x\n"}) {
    FrontMatter absent = readFrontMatter(none);
    EXPECT_FALSE(absent.present && absent.error.empty()) << none;
  }
  // Dashes on a later line open nothing, so the body is the whole text and starts at 0.
  FrontMatter absent = readFrontMatter("# Title\n---\n");
  EXPECT_FALSE(absent.present);
  EXPECT_EQ(absent.bodyStart, 0u);
  // A closing line at the very end of the text.
  EXPECT_EQ(readFrontMatter("---\na: b\n---").bodyStart, 12u);
}

TEST(FrontMatter, RicherYamlIsAnErrorAtItsLine) {
  struct Case {
    const char* text;
    const char* line;  ///< the line the error names (null: the first)
    const char* says;  ///< a part of its message
  } cases[] = {
      {"---\nmap:\n  inner: 1\n---\n", "  inner", "nested map"},
      {"---\nmap: {a: 1}\n---\n", "map", "nested map"},
      {"---\nvalue: a: b\n---\n", "value", "\": \""},
      {"---\nbase: &anchor x\n---\n", "base", "anchor"},
      {"---\ncopy: *anchor\n---\n", "copy", "alias"},
      {"---\ntyped: !!str x\n---\n", "typed", "tag"},
      {"---\ntext: |\n  lines\n---\n", "text", "block scalar"},
      {"---\ntext: >\n  folded\n---\n", "text", "block scalar"},
      {"---\ntitle: A long\n  title\n---\n", "  title", "continued on the next line"},
      {"---\ntitle: \"open\n  quote\"\n---\n", "title", "continued on the next line"},
      {"---\nlist: [a,\n  b]\n---\n", "list", "continued on the next line"},
      {"---\nlist: [a, [b]]\n---\n", "list", "list inside a list"},
      {"---\nlist:\n  - - a\n---\n", "  - - a", "list inside a list"},
      {"---\nlist:\n  - a: b\n---\n", "  - a: b", "\": \""},
      {"---\n- item\n---\n", "- item", "without a name"},
      {"---\nname: x\n- item\n---\n", "- item", "has a value"},
      {"---\nmy name: x\n---\n", "my name", "blank"},
      {"---\na:b: x\n---\n", "a:b", "':'"},
      {"---\na]: x\n---\n", "a]", "']'"},
      {"---\n\"quoted\": x\n---\n", "\"quoted\"", "not plain"},
      {"---\njust text\n---\n", "just text", "not \"name: value\""},
      {"---\nd: \"\\q\"\n---\n", "d", "unknown escape"},
      {"---\nd: \"a\" b\n---\n", "d", "after its closing quote"},
      {"---\nat: @[Tag:x]\n---\n", "at", "quote the value"},
      {"---\nname: x\n...\n", "...", "\"---\""},
      {"---\nname: x\n", nullptr, "never closes"},
      {"+++\ntitle = \"x\"\n+++\n", nullptr, "\"+++\""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    FrontMatter front = readFrontMatter(text);
    // A faulty block still counts as present, which lets a caller tell it from a text that has
    // none.
    EXPECT_TRUE(front.present) << text;
    EXPECT_NE(front.error.find(c.says), std::string::npos) << text << "\n" << front.error;
    // The search starts from the newline, so the wanted text matches at the start of a line and
    // not inside one; the + 1 then steps over that newline. For "  inner" the newline is at 8 and
    // the line at 9, before its indent. A row's line must occur in its text, because npos + 1
    // wraps to 0, which stands for the first line.
    size_t line = c.line ? text.find(std::string("\n") + c.line) + 1 : 0;
    EXPECT_EQ(front.errorLine, line) << text;
    // Entries read before the fault are not handed out either: "name: x" followed by "- item"
    // gives none.
    EXPECT_TRUE(front.entries.empty()) << text;
    EXPECT_EQ(front.bodyStart, 0u) << text;
  }
}
