#include "paths/wildcards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses a pattern that the test expects to be valid; quotedStars holds the byte offsets of
// literal stars. It uses EXPECT_TRUE because an ASSERT cannot be used in a function that returns a
// value, so after a failure the test still goes on with the pattern as it was left.
PathPattern parsed(const std::string& text, const std::vector<size_t>& quotedStars = {}) {
  PathPattern pattern;
  std::string error;
  EXPECT_TRUE(parsePattern(text, quotedStars, &pattern, &error)) << text << ": " << error;
  return pattern;
}

}  // namespace

TEST(ParsePattern, SplitsTheBaseBeforeTheNameOfTheFirstWildcard) {
  struct Case {
    std::string text;
    std::string base;
    size_t wildcards;
    char separator;
  } cases[] = {
      {"pages/**.html", "pages/", 1, '/'},
      {"pages\\en\\*.html", "pages\\en\\", 1, '\\'},
      {"../pages/**/*.html", "../pages/", 2, '/'},
      {"*.html", "", 1, '\\'},
      {"pa*ges/x/*.html", "", 2, '/'},
      {"/srv/site/p*", "/srv/site/", 1, '/'},
      {"C:\\site/**", "C:\\site/", 1, '\\'},
  };
  for (const Case& c : cases) {
    PathPattern pattern = parsed(c.text);
    EXPECT_EQ(pattern.base, c.base) << c.text;
    EXPECT_EQ(pattern.wildcards, c.wildcards) << c.text;
    EXPECT_EQ(pattern.separator, c.separator) << c.text;
  }
}

TEST(ParsePattern, TellsAWholeFolderLevelFromStarsInAName) {
  PathPattern pattern = parsed("p/**/a**b/**");
  ASSERT_EQ(pattern.pieces.size(), 6u);
  EXPECT_EQ(pattern.pieces[0].kind, PieceKind::FolderStars);  // the '/' after it is its own
  EXPECT_EQ(pattern.pieces[1].kind, PieceKind::Text);
  EXPECT_EQ(pattern.pieces[2].kind, PieceKind::Stars);
  EXPECT_EQ(pattern.pieces[3].kind, PieceKind::Text);
  EXPECT_EQ(pattern.pieces[4].kind, PieceKind::Separator);
  EXPECT_EQ(pattern.pieces[5].kind, PieceKind::Stars);  // last: no separator follows
}

TEST(ParsePattern, RefusesThreeStarsAndKeepsQuotedOnes) {
  PathPattern pattern;
  std::string error;
  EXPECT_FALSE(parsePattern("pages/***.html", {}, &pattern, &error));
  EXPECT_NE(error.find("three '*'"), std::string::npos);
  // The middle '*' is quoted: two wildcards with a literal '*' between them.
  pattern = parsed("pages/***.html", {7});
  EXPECT_EQ(pattern.wildcards, 2u);
  // The only star is at offset 1 and quoted, so no wildcard is left; in the next line the star at
  // offset 3 still counts.
  EXPECT_FALSE(holdsWildcard("a*b", {1}));
  EXPECT_TRUE(holdsWildcard("a*b*", {1}));
  EXPECT_EQ(countWildcards("**/x/*.html", {}), 2);
  // Three stars in a row give -1 rather than a count, so a caller must check for a negative
  // result. Quoting the middle one, at offset 2, breaks the run and leaves two.
  EXPECT_EQ(countWildcards("x***", {}), -1);
  EXPECT_EQ(countWildcards("x***", {2}), 2);
}

TEST(PatternMatcher, MatchesPathsBelowTheBaseWithWhatEachWildcardTook) {
  struct Case {
    std::string pattern;
    std::string path;  // below the base
    bool matches;
    std::vector<std::string> captures;
  } cases[] = {
      // '*' stays within a name.
      {"p/*.html", "index.html", true, {"index"}},
      {"p/*.html", "en/index.html", false, {}},
      {"p/*.html", "index.htm", false, {}},
      {"p/*", "a", true, {"a"}},
      {"p/a*", "a", true, {""}},
      // '**' in a name crosses folders.
      {"p/**.html", "en/hikes/easy.html", true, {"en/hikes/easy"}},
      {"p/**.html", "index.html", true, {"index"}},
      {"p/**", "en/a.css", true, {"en/a.css"}},
      {"p/a**z", "ab/cz", true, {"b/c"}},
      // '**/' is none or more whole folders, captured without the last separator.
      {"p/**/*.html", "en/hikes/easy.html", true, {"en/hikes", "easy"}},
      {"p/**/*.html", "index.html", true, {"", "index"}},
      {"p/**/index.html", "a/index.html", true, {"a"}},
      {"p/**/index.html", "aindex.html", false, {}},
      {"p/x/**/y/*.txt", "a/y/b.txt", true, {"a", "b"}},  // below the base "p/x/"
      {"p/**/y/*.txt", "y/a/b.txt", false, {}},
      {"p/*/**/y/*.txt", "x/y/b.txt", true, {"x", "", "b"}},
      // The least for each wildcard, the first one first.
      {"p/*-*.html", "a-b-c.html", true, {"a", "b-c"}},
      {"p/**/b/**", "x/b/y/b/z", true, {"x", "y/b/z"}},
      // A '.' that begins a name is for a '.' written at the start of the pattern's name.
      {"p/*.html", ".draft.html", false, {}},
      {"p/*.html", ".html", false, {}},
      {"p/.*", ".htaccess", true, {"htaccess"}},
      {"p/**.html", ".git/x.html", false, {}},
      {"p/**.html", "a/.x.html", false, {}},
      {"p/**/*.css", ".cache/a.css", false, {}},
      {"p/**/.*", "a/.keep", true, {"a", "keep"}},
      {"p/*.d", "a.b.d", true, {"a.b"}},
      // Either separator matches either.
      {"p\\**\\*.html", "en/a.html", true, {"en", "a"}},
      {"p/*/x.html", "en\\x.html", true, {"en"}},
  };
  for (const Case& c : cases) {
    PathPattern pattern = parsed(c.pattern);
    PatternMatcher matcher(pattern);
    std::vector<std::string> captures;
    EXPECT_EQ(matcher.matches(c.path, {}, &captures), c.matches) << c.pattern << " " << c.path;
    // Captures are compared only after a match; what a failed match leaves in them is not part of
    // the contract tested here.
    if (c.matches) {
      EXPECT_EQ(captures, c.captures) << c.pattern << " " << c.path;
    }
  }
}

TEST(PatternMatcher, GoesIntoAFolderOnlyWhenAFileBelowItMayMatch) {
  struct Case {
    std::string pattern;
    std::string folder;
    bool below;
  } cases[] = {
      {"p/*.html", "en/", false},
      {"p/*/*.html", "en/", true},
      {"p/*/*.html", "en/a/", false},
      {"p/**.html", "en/a/", true},
      {"p/**/x", "en/a/", true},
      {"p/e*/*", "en/", true},
      {"p/e*/*", "de/", false},
      {"p/**.html", ".git/", false},
      {"p/.*/*", ".git/", true},
      {"p/a*/*.html", "ab/", true},
      {"p/a*/*.html", "b/", false},
      // A '**' that ends the pattern takes the folder and whatever lies below it.
      {"p/**", "img/", true},
      {"p/**", "img/a/", true},
      {"p/x**", "img/", false},
      {"p/*", "img/", false},
  };
  for (const Case& c : cases) {
    PathPattern pattern = parsed(c.pattern);
    PatternMatcher matcher(pattern);
    EXPECT_EQ(matcher.mayMatchBelow(c.folder, {}), c.below) << c.pattern << " " << c.folder;
  }
}

TEST(PatternMatcher, CrossesNoLinkToAFolderWithStarsButEntersItWithAStar) {
  PathPattern deep = parsed("p/**/*.html");
  PatternMatcher matcher(deep);
  std::vector<std::string> captures;
  // "up" is a link: '**' may not take its name.
  std::vector<NameRange> links = {{0, 2}};
  // A range holds the start of a name and the offset just past it, so {0, 2} covers "up" in
  // "up/a.html". The same path matches below with no ranges, which shows that the link alone rules
  // it out.
  EXPECT_FALSE(matcher.mayMatchBelow("up/", links));
  EXPECT_FALSE(matcher.matches("up/a.html", links, &captures));
  EXPECT_TRUE(matcher.matches("up/a.html", {}, &captures));
  PathPattern one = parsed("p/*/**.html");
  PatternMatcher single(one);
  EXPECT_TRUE(single.mayMatchBelow("up/", links));
  EXPECT_TRUE(single.matches("up/a.html", links, &captures));
  EXPECT_EQ(captures, std::vector<std::string>({"up", "a"}));
  // The '*' may take the first "up", but '**' would then have to take "x/up/a", which crosses the
  // second link at offsets 5 to 7.
  EXPECT_FALSE(single.matches("up/x/up/a.html", {{0, 2}, {5, 7}}, &captures));
}

TEST(PatternMatcher, StaysFastOnManyWildcards) {
  // Without remembering what failed, this would try every way to split the name.
  PathPattern pattern = parsed("p/*a*a*a*a*a*a*a*a*a*a*a*b");
  PatternMatcher matcher(pattern);
  std::vector<std::string> captures;
  // The name holds no 'b', so each way of sharing out the letters fails only at the pattern's end.
  // No time is measured: a matcher that tried them all would show as a test that does not finish.
  EXPECT_FALSE(matcher.matches(std::string(200, 'a'), {}, &captures));
}

TEST(FillWildcards, PutsWhatTheWildcardsTookInOrder) {
  struct Case {
    std::string text;
    std::vector<size_t> quotedStars;
    std::vector<std::string> captures;
    std::string filled;
  } cases[] = {
      {"**.html", {}, {"en/hikes/easy"}, "en/hikes/easy.html"},
      {"../deps/**.d", {}, {"en/hikes/easy"}, "../deps/en/hikes/easy.d"},
      {"**/*.html", {}, {"en/hikes", "easy"}, "en/hikes/easy.html"},
      {"**/*.html", {}, {"", "index"}, "index.html"},
      {"out/**/*.html", {}, {"", "index"}, "out/index.html"},
      {"**//*.html", {}, {"", "index"}, "index.html"},  // none of its separators: still relative
      {"**/index.html", {}, {"a/b.html"}, "a/b.html/index.html"},
      {"x**/y", {}, {""}, "x/y"},  // not a whole folder level: its separator stays
      // A '*' that is a whole folder's name and takes nothing names no folder either: never the
      // root of the disk.
      {"*/x.html", {}, {""}, "x.html"},
      {"out/*/x.html", {}, {""}, "out/x.html"},
      {"*-x/y", {}, {""}, "-x/y"},  // not a whole name
      // What a '**' took after the text of a name begins with a separator, which a name's
      // start leaves out: still relative, and no separator doubles.
      {"**.html", {}, {"/index"}, "index.html"},
      {"out/**.html", {}, {"/en/index"}, "out/en/index.html"},
      {"**/*.html", {}, {"\\en", "index"}, "en/index.html"},
      {"**/x", {}, {"/"}, "x"},                        // only the separator: no folder at all
      {"x-**.html", {}, {"/index"}, "x-/index.html"},  // inside a name it is what it took
      {"*-*", {}, {"a", "b", "c"}, "a-b"},             // fewer wildcards than the pattern is fine
      {"no wildcards", {}, {"a"}, "no wildcards"},
      {"a*b*", {1}, {"X"}, "a*bX"},
      {"**\\*.d", {}, {"en\\a", "b"}, "en\\a\\b.d"},
  };
  for (const Case& c : cases) {
    std::string filled, error;
    EXPECT_TRUE(fillWildcards(c.text, c.quotedStars, c.captures, &filled, &error)) << c.text;
    EXPECT_EQ(filled, c.filled) << c.text;
  }
  std::string filled, error;
  EXPECT_FALSE(fillWildcards("*/*", {}, {"a"}, &filled, &error));
  EXPECT_NE(error.find("more wildcards"), std::string::npos);
  EXPECT_FALSE(fillWildcards("***", {}, {"a", "b"}, &filled, &error));
}
