/*
 * Checks the helpers that put text and dates into XML: escaping, decoding of character references,
 * and dates for Atom and for sitemaps. The tables are walked with EXPECT, so a failing row prints
 * its input and the later rows still run.
 */
#include "lists/xml_text.h"

#include <gtest/gtest.h>

// An ampersand is escaped even where it begins a reference. Bytes that are not UTF-8 become U+FFFD
// one for one (a surrogate's three give three), while the well-formed but forbidden U+FFFE gives a
// single one.
TEST(XmlEscaped, KeepsTheDocumentXmlWhateverTheTextHolds) {
  struct Case {
    std::string text;
    std::string xml;
  } cases[] = {
      {"Fish &amp; chips", "Fish &amp;amp; chips"},
      {"<em>new</em>", "&lt;em&gt;new&lt;/em&gt;"},
      {"say \"hi\" 'x'", "say &quot;hi&quot; 'x'"},
      {"caf\xc3\xa9 \xe6\x97\x85 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe6\x97\x85 \xf0\x9f\x98\x80"},
      {"tab\tline\nend\r", "tab\tline\nend\r"},
      {"bell\x07 nul", "bell\xef\xbf\xbd nul"},
      {std::string("a\0b", 3),
       "a\xef\xbf\xbd"
       "b"},
      {"bad\xff", "bad\xef\xbf\xbd"},
      {"\xc3", "\xef\xbf\xbd"},                                  // cut short
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
      {"\xef\xbf\xbe", "\xef\xbf\xbd"},                          // U+FFFE
  };
  for (const Case& c : cases) EXPECT_EQ(xmlEscaped(c.text), c.xml) << c.text;
}

TEST(HtmlText, DecodesCharacterReferences) {
  EXPECT_EQ(htmlText("Tom &amp; Jerry &#233;"), "Tom & Jerry \xc3\xa9");
}

// A day alone becomes midnight UTC and a time without a zone gets a Z, but a written offset is
// kept.
TEST(AtomDate, TakesDatesAsPagesWriteThem) {
  struct Case {
    const char* value;
    const char* date;  // null: not a date
  } cases[] = {
      {"2024-03-02", "2024-03-02T00:00:00Z"},
      {"2024-03-02T10:20", "2024-03-02T10:20:00Z"},
      {"2024-03-02 10:20:30", "2024-03-02T10:20:30Z"},
      {"2024-03-02T10:20:30.5+01:00", "2024-03-02T10:20:30.5+01:00"},
      {"2024-03-02T10:20:30Z", "2024-03-02T10:20:30Z"},
      {"2024-02-29", "2024-02-29T00:00:00Z"},
      {"2023-02-29", nullptr},
      {"2024-13-01", nullptr},
      {"2024-00-10", nullptr},
      {"2024-04-31", nullptr},
      {"2024-3-2", nullptr},
      {"yesterday", nullptr},
      {"", nullptr},
      {"2024-03-02T25:00", nullptr},
      {"2024-03-02T10:20+1", nullptr},
      {"2024-03-02x", nullptr},
  };
  for (const Case& c : cases) {
    std::string date;
    bool ok = atomDate(c.value, &date);
    EXPECT_EQ(ok, c.date != nullptr) << c.value;
    // EXPECT_EQ does not stop the test, so a date wrongly accepted gets here with a null c.date,
    // which must not be compared with a std::string.
    if (ok && c.date) {
      EXPECT_EQ(date, c.date) << c.value;
    }
  }
  int64_t utc, east;
  std::string date;
  ASSERT_TRUE(atomDate("2024-03-02T10:00:00Z", &date, &utc));
  // 11:00 at +01:00 is 10:00 UTC, the same instant as above.
  ASSERT_TRUE(atomDate("2024-03-02T11:00:00+01:00", &date, &east));
  EXPECT_EQ(utc, east);
  // One day after the epoch: 24 * 3600 = 86400 seconds.
  ASSERT_TRUE(atomDate("1970-01-02", &date, &utc));
  EXPECT_EQ(utc, 86400);
}

TEST(SitemapDate, KeepsADayAsItIs) {
  std::string date;
  ASSERT_TRUE(sitemapDate("2024-03-02", &date));
  EXPECT_EQ(date, "2024-03-02");
  // With a time, the result takes the full form, seconds and zone included.
  ASSERT_TRUE(sitemapDate("2024-03-02 08:00", &date));
  EXPECT_EQ(date, "2024-03-02T08:00:00Z");
  EXPECT_FALSE(sitemapDate("soon", &date));
}
