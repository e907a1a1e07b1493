#include "text/location.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// The "  at" line and the source lines of the place `offset` bytes into `text`.
std::string at(const std::string& text, size_t offset, const LineIndex* lines = nullptr) {
  return atLines(Place{"f.html", text.c_str(), text.c_str() + offset, lines}, true);
}

bool isUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

TEST(Location, NamesLineAndColumnInCharacters) {
  std::string text = "one\ntw\xc3\xa9 @[x]\n\n\tend";
  EXPECT_EQ(placeName(Place{"f", text.c_str(), text.c_str() + 9}), "f:2:5");
  EXPECT_EQ(placeName(Place{"f", text.c_str(), text.c_str()}), "f:1:1");
  EXPECT_EQ(placeName(Place{"f", text.c_str(), text.c_str() + text.size()}), "f:4:5");
}

TEST(Location, AnIndexGivesWhatCountingFromTheStartGives) {
  // Lines of many lengths, one much longer than an index block, and multi-byte characters
  // across block boundaries; every place is looked up with and without the index, in no order.
  std::string text;
  for (int i = 0; i < 400; ++i) {
    text += std::string(static_cast<size_t>(i * 7 % 61), 'a') + "\xe2\x82\xac" + "\n";
    if (i == 200) text += std::string(5000, 'b') + "\xc3\xa9" + std::string(3000, 'c') + "\n";
  }
  LineIndex index;
  for (size_t step : {size_t{1}, size_t{997}}) {
    for (size_t k = 0; k <= text.size(); k += step) {
      size_t offset = (k * 7919) % (text.size() + 1);
      Place place{"f", text.c_str(), text.c_str() + offset};
      std::string counted = placeName(place);
      place.lines = &index;
      ASSERT_EQ(placeName(place), counted) << offset;
    }
  }
}

TEST(Location, LineAndColumnAreThoseOfAPlainCount) {
  // Line feeds, multi-byte characters and stray continuation bytes in a random order, a stretch
  // of several index blocks without a line feed, and line feeds on either side of block
  // boundaries; every place is set beside a count made byte by byte.
  std::string text;
  uint32_t seed = 1;
  while (text.size() < 6000) {
    seed = seed * 1103515245u + 12345u;
    const char* pieces[] = {"\n", "\xc3\xa9", "\xe2\x82\xac", "\x80", "a", "a", "\n\n"};
    text += pieces[(seed >> 16) % 7];
  }
  text.replace(3000, 2600, std::string(2600, 'x'));
  for (size_t at : {1022u, 1023u, 1024u, 2047u, 2049u, 5119u, 5120u}) text[at] = '\n';
  LineIndex index;
  size_t line = 1, column = 1;
  for (size_t offset = 0; offset <= text.size(); ++offset) {
    std::string expected = "f:" + std::to_string(line) + ":" + std::to_string(column);
    Place place{"f", text.c_str(), text.c_str() + offset};
    ASSERT_EQ(placeName(place), expected) << offset;
    place.lines = &index;
    ASSERT_EQ(placeName(place), expected) << offset;
    if (offset == text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[offset]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xc0) != 0x80) {
      ++column;
    }
  }
}

TEST(Location, ThreadsMayShareAnIndex) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  LineIndex index;
  std::vector<std::thread> threads;
  std::vector<std::string> names(8);
  for (size_t t = 0; t < names.size(); ++t) {
    threads.emplace_back([&, t] {
      size_t offset = text.find("line 12345\n");
      names[t] = placeName(Place{"f", text.c_str(), text.c_str() + offset, &index});
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& name : names) EXPECT_EQ(name, "f:12346:1");
}

TEST(Location, AShortLineIsShownWholeWithTheCaretUnderThePlace) {
  EXPECT_EQ(at("ab\n\tx @[y] z\r\nnext", 6), "  at f.html:2:4\n    \tx @[y] z\n    \t  ^\n");
}

TEST(Location, ControlBytesInTheSourceLineAreEscapedAndTheCaretFollows) {
  std::string text = "\x1b]0;pwned\x07 \x1b[2J@[Bad]";
  size_t offset = text.find('@');
  EXPECT_EQ(at(text, offset),
            "  at f.html:1:16\n"
            "    \\x1b]0;pwned\\x07 \\x1b[2J@[Bad]\n"
            "                            ^\n");
  // A CR inside a line is shown; only the one before the line feed goes.
  EXPECT_EQ(at("a\rb @[x]\r\n", 4), "  at f.html:1:5\n    a\\rb @[x]\n         ^\n");
}

TEST(Location, APathIsShownEscaped) {
  std::string text = "x";
  EXPECT_EQ(placeName(Place{"a\n  at forged.html:1:1", text.c_str(), text.c_str()}),
            "a\\n  at forged.html:1:1:1:1");
}

TEST(Location, ALongLineIsCutAtCharacterBoundaries) {
  // Characters of one to four bytes, the place at every offset of a long line: the line shown
  // is always whole characters, about 100 bytes around the place, with "..." where it is cut.
  const char* characters[] = {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  for (const char* character : characters) {
    for (size_t lead = 0; lead < 4; ++lead) {
      std::string line = std::string(lead, 'x');
      while (line.size() < 400) line += character;
      for (size_t place = 0; place < line.size(); ++place) {
        if ((static_cast<unsigned char>(line[place]) & 0xc0) == 0x80) continue;
        std::string text = line + "\n";
        std::string shown = at(text, place);
        ASSERT_TRUE(isUtf8(shown)) << character << " " << lead << " " << place;
        std::string source = shown.substr(shown.find("\n    ") + 5);
        source = source.substr(0, source.find('\n'));
        ASSERT_LE(source.size(), 106u) << place;
        bool cutBefore = source.compare(0, 3, "...") == 0;
        ASSERT_TRUE(place > 50 || !cutBefore) << place;
        std::string part = cutBefore ? source.substr(3) : source;
        if (part.size() >= 3 && part.compare(part.size() - 3, 3, "...") == 0) {
          part.resize(part.size() - 3);
        }
        ASSERT_EQ(line.find(part), cutBefore ? line.find(part) : 0u) << place;
        ASSERT_NE(line.find(part), std::string::npos) << place;
      }
    }
  }
}

TEST(Location, ALongLineOfAnotherEncodingIsCutAroundThePlace) {
  // Bytes that look like UTF-8 continuation bytes, many in a row (0xbd is '½' in Latin-1): the
  // cut still takes about 50 bytes before the place and 50 after it.
  std::string text = "<b\t-" + std::string(120, '\xbd') + "d\t@[DefTag:t" + std::string(80, '\xbd');
  size_t place = text.find('@');
  std::string shown = at(text, place);
  std::string source = shown.substr(shown.find("\n    ") + 5);
  source = source.substr(0, source.find('\n'));
  EXPECT_EQ(source.compare(0, 3, "..."), 0) << source;
  EXPECT_NE(source.find("@[DefTag:t"), std::string::npos) << source;
  EXPECT_LE(source.size(), 3 + 103 + 3u) << source;
}

TEST(Location, ALongLineCostsNoMoreThanItsShownPart) {
  // The source line is found by looking around the place only: a place in the middle of a
  // line of 8 MB is shown from about 50 bytes before it.
  std::string text = std::string(8 << 20, 'a') + "@[x]" + std::string(8 << 20, 'b');
  LineIndex index;
  std::string shown = at(text, 8 << 20, &index);
  EXPECT_EQ(shown.substr(shown.find('\n') + 1), "    ..." + std::string(50, 'a') + "@[x]" +
                                                    std::string(46, 'b') + "...\n    " +
                                                    std::string(53, ' ') + "^\n");
}
