#include "links/css_urls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The addresses of `css`, each as "OFFSET:VALUE", joined by blanks.
std::string urlsOf(const std::string& css) {
  std::vector<CssUrl> urls;
  findCssUrls(css.data(), css.size(), &urls);
  std::string out;
  for (const CssUrl& url : urls) {
    if (!out.empty()) out += ' ';
    out += std::to_string(url.offset) + ':' + url.value;
  }
  return out;
}

struct Case {
  const char* css;
  const char* urls;
};

}  // namespace

TEST(CssUrls, FindsUrlsInBothForms) {
  Case cases[] = {
      {"a{background:url(x.png)}", "17:x.png"},
      {"a{background:url( x.png )}", "18:x.png"},
      {"a{background:url(\"x y.png\")}", "18:x y.png"},
      {"a{background:url( 'x.png' )}", "19:x.png"},
      {"a{background:URL(x.png)}", "17:x.png"},
      {"a{b:url(a.png),url(b.png)}", "8:a.png 19:b.png"},
      {"url(x\\).png)", "4:x).png"},  // escapes decoded
      {"url(\\78 .png)", "4:x.png"},
      {"url('a\\'b')", "5:a'b"},
      {"url(x.png", "4:x.png"},  // a sheet that ends inside url( still names it
      {"url()", ""},
      {"url('')", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(urlsOf(c.css), c.urls) << c.css;
}

TEST(CssUrls, ImportsAndImageSets) {
  Case cases[] = {
      {"@import 'a.css';", "9:a.css"},
      {"@import \"a.css\" screen;", "9:a.css"},
      {"@import url(a.css);", "12:a.css"},
      {"@IMPORT /* x */ 'a.css';", "17:a.css"},
      {"a{b:image-set('a.png' 1x, \"b.png\" 2x)}", "15:a.png 27:b.png"},
      {"a{b:-webkit-image-set(url(a.png) 1x)}", "26:a.png"},
      {"a{content:'a.png'; b:image-set('c.png' 1x) 'd.png'}", "32:c.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(urlsOf(c.css), c.urls) << c.css;
}

TEST(CssUrls, TextThatOnlyLooksLikeAnAddress) {
  Case cases[] = {
      {"/* url(a.png) */", ""},
      {"a{content:'url(a.png)'}", ""},
      {"a{content:\"@import 'x'\"}", ""},
      {"a{b:xurl(a.png)}", ""},
      {"a{b:-url(a.png)}", ""},
      {"a{b:1url(a.png)}", ""},  // a length whose unit is "url"
      {"#url(a.png){}", ""},     // a hash, then a parenthesis
      {"@namespace svg url(http://www.w3.org/2000/svg);", ""},
      {"a{b:url(a b.png)}", ""},  // a blank inside an unquoted address breaks it
      {"a{b:url(a\"b)}", ""},
      {"a{b:url(a(b)}", ""},
      {"a{b:url('a\nb')}", ""},  // a line end breaks a string
      {"'a.css'", ""},           // a string without @import
      {"@import foo 'a.css';", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(urlsOf(c.css), c.urls) << c.css;
  // What a broken address leaves is read on: the next url() counts.
  EXPECT_EQ(urlsOf("a{b:url(a b) url(c.png)}"), "17:c.png");
}
