/*
 * Checks the finders of addresses in attribute values against small tables. The finders hand back
 * half-open ranges into the value, so the helpers cut the text out and bracket it. One string
 * comparison then checks the number, order and bounds of the addresses together.
 */
#include "links/attribute_urls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string joined(const std::string& value, const std::vector<ValueStretch>& stretches) {
  std::string out;
  for (const ValueStretch& s : stretches) {
    out += '[' + value.substr(s.begin, s.end - s.begin) + ']';
  }
  return out;
}

// A refused value reads "(none)", which can't be mistaken for an address that was found but is
// empty, "[]".
std::string refreshOf(const std::string& value) {
  ValueStretch url;
  if (!refreshUrl(value, &url)) return "(none)";
  return '[' + value.substr(url.begin, url.end - url.begin) + ']';
}

struct Case {
  const char* value;
  const char* urls;
};

}  // namespace

TEST(AttributeUrls, SplitsSrcsetAsABrowserDoes) {
  Case cases[] = {
      {"a.png", "[a.png]"},
      {"a.png 1x, b.png 2x", "[a.png][b.png]"},
      {"  a.png   100w ,b.png 200w", "[a.png][b.png]"},
      {"a.png,b.png", "[a.png,b.png]"},  // a comma inside an address is its own
      {"a.png, b.png", "[a.png][b.png]"},
      {"a.png,, b.png", "[a.png][b.png]"},
      {"a.png 1x,b.png 2x", "[a.png][b.png]"},
      {"a.png (x, y) 1x, b.png", "[a.png][b.png]"},  // no split inside parentheses
      {",,, ", ""},
      {"", ""},
      {"data:image/png;base64,AAA= 1x", "[data:image/png;base64,AAA=]"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.value, srcsetUrls(c.value)), c.urls) << c.value;
}

TEST(AttributeUrls, FindsTheAddressOfARefresh) {
  // Digits and dots after the first number are passed over, so "5.5.5" is taken, while the letter
  // right after the time in "5x" refuses the value. A quote left open runs to the end.
  Case cases[] = {
      {"0; url=next.html", "[next.html]"},
      {"5;URL='next.html'", "[next.html]"},
      {"5, url = \"a b.html\" x", "[a b.html]"},
      {"5 url=next.html", "[next.html]"},
      {"5; next.html", "[next.html]"},
      {"5; 'next.html'", "[next.html]"},
      {"5; 'next.html", "[next.html]"},
      {"5; urlx.html", "[urlx.html]"},  // only "url" and '=' is the prefix
      {"5; url", "[url]"},
      {".5; url=a", "[a]"},
      {"5.5.5; url=a", "[a]"},
      {"5", "(none)"},
      {"5; ", "(none)"},
      {"x; url=a", "(none)"},
      {"5x; url=a", "(none)"},
      {"", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(refreshOf(c.value), c.urls) << c.value;
}

TEST(AttributeUrls, SplitsPingAtBlanks) {
  // Blanks in front, doubled or at the end make no empty stretch.
  EXPECT_EQ(joined(" a  b\tc\n", spaceSeparatedUrls(" a  b\tc\n")), "[a][b][c]");
  EXPECT_EQ(joined("", spaceSeparatedUrls("")), "");
}
