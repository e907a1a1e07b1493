/*
 * Tests the hints offered for a link that leads nowhere, from the bounded edit distance up to the
 * relative link a page would write. The distance is compared with a plain full table on random
 * words. NameHints is then tried on paths, on a very large folder and on element ids, where an
 * empty string means that nothing was near enough.
 */
#include "links/link_hints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The whole edit-distance table, for comparison.
size_t plainDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the fewest single-byte insertions, deletions and replacements that turn the first i
  // bytes of a into the first j bytes of b. Row and column 0 are the distances to an empty word,
  // hence the extra one in both sizes.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), d[i - 1][j] + 1, d[i][j - 1] + 1});
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

TEST(LinkHints, BoundedEditDistanceAgreesWithTheWholeTable) {
  // The fixed seed gives the same words on each run, so a failure can be repeated.
  std::mt19937 random(7);
  auto word = [&](size_t length) {
    std::string w;
    // With three letters, unrelated words still share many matches, which leaves the distance many
    // paths to choose between.
    for (size_t i = 0; i < length; ++i) w.push_back(static_cast<char>('a' + random() % 3));
    return w;
  };
  // Short and long words (the long ones past a machine word of 64 bytes), near and far.
  for (int round = 0; round < 2000; ++round) {
    size_t n = random() % 90, m = random() % 90;
    std::string a = word(n), b = round % 2 ? word(m) : a;
    // 'z' is not a letter that word() makes, so in even rounds the distance is exactly 1, or 0 for
    // an empty word. Odd rounds compare two unrelated words.
    if (round % 2 == 0 && !b.empty()) b[random() % b.size()] = 'z';
    size_t exact = plainDistance(a, b);
    // Words have at most 89 bytes, so a bound of 200 always asks for the exact distance, while 0
    // rejects even the single changed byte.
    for (size_t bound : {size_t{0}, size_t{2}, size_t{5}, size_t{200}}) {
      size_t got = boundedEditDistance(a, b, bound);
      if (exact <= bound) {
        EXPECT_EQ(got, exact) << a << " / " << b << " within " << bound;
      } else {
        // Past the bound the result need not be the true distance, just larger than the bound.
        EXPECT_GT(got, bound) << a << " / " << b << " within " << bound;
      }
    }
  }
}

TEST(LinkHints, TheNearestNameByItsParts) {
  // For "books/book01.html" the hint is the one under de/, though the one under en/ stands earlier
  // in this list: a tie is not settled by the order given here.
  NameHints hints({"index.html", "en/index.html", "en/books/book01.html", "en/books/book02.html",
                   "en/books/index.html", "en/about.html", "de/books/book01.html", "img/logo.png",
                   "style.css"});
  struct Case {
    const char* missing;
    const char* hint;
  } cases[] = {
      {"en/books/book1.html", "en/books/book01.html"},   // a typo in the name
      {"en/books/book03.html", "en/books/book01.html"},  // equally near: the first
      {"en/bokks/book01.html", "en/books/book01.html"},  // a typo in a folder
      {"books/book01.html", "de/books/book01.html"},  // the same name elsewhere; of two, the first
      {"en/book/book01.html", "en/books/book01.html"},
      {"fr/books/book02.html", "en/books/book02.html"},
      {"img/logo.jpg", "img/logo.png"},
      {"style.cs", "style.css"},
      {"en/contact.html", ""},  // nothing near enough
      {"nowhere/at/all.txt", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hints.nearest(c.missing), c.hint) << c.missing;
  EXPECT_EQ(NameHints({}).nearest("a.html"), "");
}

TEST(LinkHints, ManyNamesInOneFolder) {
  std::vector<std::string> names;
  for (int i = 0; i < 100000; ++i) names.push_back("p" + std::to_string(i) + ".html");
  NameHints hints(names);
  // Removing the x is one edit, and no other name is that close: putting a digit in its place
  // would need a six-digit number, and the names stop at p99999.
  EXPECT_EQ(hints.nearest("p12345x.html"), "p12345.html");
  EXPECT_EQ(hints.nearest("q99999.html"), "p99999.html");
  EXPECT_EQ(hints.nearest("zzzzzzzzzzzzzz.css"), "");
}

// Ids have no folders, so the name as a whole is compared. "chapter1" is one edit from "chapter-1"
// and two from "chapter-2".
TEST(LinkHints, IdsForAFragment) {
  NameHints ids({"chapter-1", "chapter-2", "intro", "summary"});
  EXPECT_EQ(ids.nearest("chapter1"), "chapter-1");
  EXPECT_EQ(ids.nearest("Intro"), "intro");
  EXPECT_EQ(ids.nearest("appendix"), "");
}

// A target named index.html is written as its folder, which from the same folder gives "./" rather
// than an empty link.
TEST(LinkHints, HowThePageWritesTheLink) {
  struct Case {
    const char* from;
    const char* to;
    const char* link;
  } cases[] = {
      {"en/books/book01.html", "en/books/book02.html", "book02.html"},
      {"en/books/book01.html", "en/index.html", "../"},
      {"en/books/book01.html", "index.html", "../../"},
      {"en/books/book01.html", "img/logo.png", "../../img/logo.png"},
      {"index.html", "en/books/index.html", "en/books/"},
      {"index.html", "en/books/book01.html", "en/books/book01.html"},
      {"index.html", "index.html", "./"},
      {"en/x.html", "english/y.html", "../english/y.html"},  // a common prefix is no folder
  };
  for (const auto& c : cases)
    EXPECT_EQ(relativeLink(c.from, c.to), c.link) << c.from << " " << c.to;
}
