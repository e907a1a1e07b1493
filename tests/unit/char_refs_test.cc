#include "html/char_refs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string decoded(const std::string& raw) {
  std::string value;
  decodeAttributeValue(raw.data(), raw.size(), &value, nullptr);
  return value;
}

struct Case {
  const char* raw;
  const char* value;
};

}  // namespace

TEST(CharRefs, NamedReferencesFromTheWholeTable) {
  Case cases[] = {
      {"a&amp;b", "a&b"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&eacute;t&eacute;", "\xc3\xa9t\xc3\xa9"},
      {"&CounterClockwiseContourIntegral;", "\xe2\x88\xb3"},  // the longest name
      {"&NotEqualTilde;", "\xe2\x89\x82\xcc\xb8"},            // two code points
      {"&amp", "&"},                                          // a legacy name needs no ';'
      {"&amp x", "& x"},
      {"&notin;", "\xe2\x88\x89"},  // the longest name wins over "not"
      {"&nosuch;", "&nosuch;"},
      {"&", "&"},
      {"&&amp;", "&&"},
      {"& amp;", "& amp;"},
      {"&Amp;", "&Amp;"},  // names are case-sensitive
      // In an attribute a legacy name that a letter, a digit or '=' follows stays as written,
      // so that a query such as "?a=1&copy=2" keeps its text.
      {"?a=1&copy=2", "?a=1&copy=2"},
      {"&copyx", "&copyx"},
      {"&copy1", "&copy1"},
      {"&copy-", "\xc2\xa9-"},
      {"&copy;x", "\xc2\xa9x"},
      {"&notit;", "&notit;"},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.raw), c.value) << c.raw;
}

TEST(CharRefs, NumericReferences) {
  Case cases[] = {
      {"&#38;", "&"},
      {"&#x26;", "&"},
      {"&#X26;", "&"},
      {"&#38", "&"},  // the ';' may be left out
      {"&#38x", "&x"},
      {"&#xe9;", "\xc3\xa9"},
      {"&#x1F600;", "\xf0\x9f\x98\x80"},
      {"&#0;", "\xef\xbf\xbd"},
      {"&#xD800;", "\xef\xbf\xbd"},  // a surrogate
      {"&#x110000;", "\xef\xbf\xbd"},
      {"&#99999999999999999999;", "\xef\xbf\xbd"},
      {"&#x80;", "\xe2\x82\xac"},  // the C1 numbers as windows-1252 has them
      {"&#x9F;", "\xc5\xb8"},
      {"&#x81;", "\xc2\x81"},  // one windows-1252 leaves alone
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#xg;", "&#xg;"},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.raw), c.value) << c.raw;
}

TEST(CharRefs, LineEndsAndNulBytes) {
  using namespace std::string_literals;
  EXPECT_EQ(decoded("a\r\nb\rc\nd"), "a\nb\nc\nd");
  EXPECT_EQ(decoded("a\0b"s),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(decoded(""), "");
}

TEST(CharRefs, MarksLeadBackToTheRawBytes) {
  std::string raw = "a&amp;b&eacute;c\r\nd";
  std::string value;
  std::vector<SourceMark> marks;
  decodeAttributeValue(raw.data(), raw.size(), &value, &marks);
  ASSERT_EQ(value,
            "a&b\xc3\xa9"
            "c\nd");
  // Each decoded byte that stands for itself leads to itself; a replacement to where it began.
  EXPECT_EQ(rawOffset(0, marks), 0u);   // a
  EXPECT_EQ(rawOffset(1, marks), 1u);   // &amp;
  EXPECT_EQ(rawOffset(2, marks), 6u);   // b
  EXPECT_EQ(rawOffset(3, marks), 7u);   // &eacute;
  EXPECT_EQ(rawOffset(5, marks), 15u);  // c
  EXPECT_EQ(rawOffset(7, marks), 18u);  // d
  decodeAttributeValue("plain", 5, &value, &marks);
  EXPECT_TRUE(marks.empty());
  EXPECT_EQ(rawOffset(3, marks), 3u);
}
