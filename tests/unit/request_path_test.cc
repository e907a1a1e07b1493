/*
 * Checks the path from a raw request target to the name of a file to serve. parseRequestTarget
 * splits and decodes the target into segments, a folder flag and a query, or gives a verdict that
 * refuses it. servedName then joins the segments of an accepted target, so the tests parse
 * successfully before using the result.
 */
#include "serve/request_path.h"

#include <gtest/gtest.h>

namespace {

// The brackets show where segments end: "[docs][a b.html]" can't be confused with one segment that
// holds a slash. The root has no segments and gives an empty string.
std::string joined(const RequestPath& path) {
  std::string text;
  for (const std::string& segment : path.segments) text += "[" + segment + "]";
  return text;
}

}  // namespace

// "%252e%252e" becomes the literal name "%2e%2e"; a second decoding would turn it into "..". A
// plus sign stays a plus. The query keeps its "?" and is not checked for dots, while the part from
// "#" on is dropped.
TEST(ParseRequestTarget, DecodesEachSegmentOnce) {
  struct Case {
    const char* target;
    const char* segments;
    bool folder;
    const char* query;
  } cases[] = {
      {"/", "", true, ""},
      {"/?a=1", "", true, "?a=1"},
      {"/page.html", "[page.html]", false, ""},
      {"/docs/", "[docs]", true, ""},
      {"/docs/a%20b.html?x=/../y#top", "[docs][a b.html]", false, "?x=/../y"},
      {"/caf%C3%A9.html", "[caf\xC3\xA9.html]", false, ""},
      {"/%252e%252e/x", "[%2e%2e][x]", false, ""},
      {"/a+b", "[a+b]", false, ""},
      {"/.well-known/x", "[.well-known][x]", false, ""},
      {"/a.b.c", "[a.b.c]", false, ""},
  };
  for (const Case& c : cases) {
    RequestPath path;
    // Stops at the first refused row, since the fields compared below describe an accepted target.
    ASSERT_EQ(parseRequestTarget(c.target, &path), PathVerdict::Ok) << c.target;
    EXPECT_EQ(joined(path), c.segments) << c.target;
    EXPECT_EQ(path.folder, c.folder) << c.target;
    EXPECT_EQ(path.query, c.query) << c.target;
  }
}

// Segments are judged after decoding, so "%2E." counts as ".." and "%2f" as a slash inside a name.
// Segments made just of dots and spaces, such as "..." and ". .", are bad requests too, while a
// trailing dot or space after a real name gives NotFound. The row with a raw NUL passes its
// length, 4, because a plain literal would end at "/a".
TEST(ParseRequestTarget, RefusesWhatCouldLeaveTheFolder) {
  struct Case {
    std::string target;
    PathVerdict verdict;
  } cases[] = {
      {"", PathVerdict::BadRequest},
      {"page.html", PathVerdict::BadRequest},
      {"*", PathVerdict::BadRequest},
      {"http://host/page.html", PathVerdict::BadRequest},
      {"//etc/passwd", PathVerdict::BadRequest},
      {"/a//b", PathVerdict::BadRequest},
      {"/..", PathVerdict::BadRequest},
      {"/../x", PathVerdict::BadRequest},
      {"/./x", PathVerdict::BadRequest},
      {"/a/%2e%2e/x", PathVerdict::BadRequest},
      {"/%2E./x", PathVerdict::BadRequest},
      {"/.../x", PathVerdict::BadRequest},
      {"/. ./x", PathVerdict::BadRequest},
      {"/a%2fb", PathVerdict::BadRequest},
      {"/a%2Fb", PathVerdict::BadRequest},
      {"/a%5cb", PathVerdict::BadRequest},
      {"/a\\b", PathVerdict::BadRequest},
      {"/C:/x", PathVerdict::BadRequest},
      {"/x::$DATA", PathVerdict::BadRequest},
      {"/a%00b", PathVerdict::BadRequest},
      {std::string("/a\0b", 4), PathVerdict::BadRequest},
      {"/a%0ab", PathVerdict::BadRequest},
      {"/a%7f", PathVerdict::BadRequest},
      {"/%", PathVerdict::BadRequest},
      {"/%4", PathVerdict::BadRequest},
      {"/%g0", PathVerdict::BadRequest},
      // Hidden names, and names that Windows would take as another name, are never served.
      {"/.git/config", PathVerdict::NotFound},
      {"/%2egit/config", PathVerdict::NotFound},
      {"/.hidden.html", PathVerdict::NotFound},
      {"/page.html.", PathVerdict::NotFound},
      {"/page.html%20", PathVerdict::NotFound},
      // A bad segment anywhere wins over a hidden one.
      {"/.git/../x", PathVerdict::BadRequest},
  };
  for (const Case& c : cases) {
    RequestPath path;
    EXPECT_EQ(parseRequestTarget(c.target, &path), c.verdict) << c.target;
  }
}

// The trailing slash of the target alone decides: "/docs/" gets "index.html" appended, while
// "/docs" stays "docs", with no look at what is on disk. The name has no leading slash and holds
// decoded text, so "%20" appears as a space.
TEST(ServedName, AFolderStandsForItsIndex) {
  struct Case {
    const char* target;
    const char* name;
  } cases[] = {
      {"/", "index.html"},
      {"/docs/", "docs/index.html"},
      {"/docs", "docs"},
      {"/docs/a%20b.html", "docs/a b.html"},
  };
  for (const Case& c : cases) {
    RequestPath path;
    ASSERT_EQ(parseRequestTarget(c.target, &path), PathVerdict::Ok) << c.target;
    EXPECT_EQ(servedName(path), c.name) << c.target;
  }
}
