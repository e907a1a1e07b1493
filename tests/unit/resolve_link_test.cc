/*
 * Follows links from a page to what they name in a fixed list of files. linkBase() first turns the
 * page and an optional base href into the place links start from, then resolveLink() judges a
 * value against it and the known files. resolved() runs both and folds the result into one line of
 * text, so that most cases are a table of link and outcome. findFragment() is the second step for
 * a link with a fragment: it looks among the ids of the target page.
 */
#include "links/resolve_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/site_entries.h"

namespace {

// The output folder of the cases: a few pages, a folder with an index.html and one without,
// and names that only an escape can write.
const KnownFiles& site() {
  // Built once and shared by the tests, which only read it. Folders are not listed, since
  // KnownFiles derives them from the paths: empty/readme.txt is there to make a folder that has no
  // index.html.
  static const KnownFiles files({
      "index.html",
      "style.css",
      "en/index.html",
      "en/books/book01.html",
      "en/books/index.html",
      "en/about us.html",
      "en/caf\xc3\xa9.html",
      "en/100%.html",
      "en/a+b.html",
      "img/logo.png",
      "empty/readme.txt",
      ".well-known/security.txt",
      ".hidden.html",
  });
  return files;
}

// Where `value` leads from the page at `page`: "found PATH", "same-page PATH", "missing PATH",
// "external SCHEME:", "broken"; with "#FRAGMENT" and " (redirected)" when they apply.
std::string resolved(const std::string& page, const std::string& value,
                     const std::string* base = nullptr) {
  // A null base stands for a page without a base href; a base that is present but empty is another
  // input, tested further down.
  LinkTarget target = resolveLink(value, linkBase(page, base), site());
  std::string out;
  // External and broken links return at once, so a fragment or a redirect on them is not shown.
  switch (target.verdict) {
    case LinkVerdict::External:
      return "external " + target.scheme + ":";
    case LinkVerdict::SamePage:
      out = "same-page " + target.path;
      break;
    case LinkVerdict::Found:
      out = "found " + target.path;
      break;
    case LinkVerdict::Missing:
      out = "missing " + target.path;
      break;
    case LinkVerdict::Broken:
      return "broken";
  }
  // hasFragment tells "#" from no fragment at all: the link "#" gives " #" with nothing after it,
  // the empty link gives no such ending.
  if (target.hasFragment) out += " #" + target.fragment;
  if (target.redirected) out += " (redirected)";
  return out;
}

struct Case {
  const char* value;
  const char* target;
};

void expectFrom(const std::string& page, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(resolved(page, c.value), c.target) << "'" << c.value << "' from " << page;
  }
}

}  // namespace

TEST(ResolveLink, RelativeAndRootRelativePaths) {
  expectFrom("en/books/book01.html",
             {
                 {"index.html", "found en/books/index.html"},
                 {"../index.html", "found en/index.html"},
                 {"../../index.html", "found index.html"},
                 {"/style.css", "found style.css"},
                 {"./../../img/./logo.png", "found img/logo.png"},
                 {"../books/../../style.css", "found style.css"},
                 {"book02.html", "missing en/books/book02.html"},
                 {"/en/books/book01.html?x=1#ch1", "same-page en/books/book01.html #ch1"},
                 {"", "same-page en/books/book01.html"},
                 {"?page=2", "same-page en/books/book01.html"},
                 {"#ch1", "same-page en/books/book01.html #ch1"},
                 {"#", "same-page en/books/book01.html #"},
                 {"  ../index.html\n", "found en/index.html"},  // blanks cut off
                 {"../ind\tex.h\ntml", "found en/index.html"},  // tabs and line feeds dropped
             });
}

// A folder stands for its index.html. Named without the slash at its end it counts as redirected,
// even when the index.html is missing, because the folder itself exists. A file named with a slash
// is missing under its own path, with no index.html added.
TEST(ResolveLink, FoldersAsThePreviewServerServesThem) {
  expectFrom("index.html",
             {
                 {"en/", "found en/index.html"},
                 {"en", "found en/index.html (redirected)"},
                 {"en/books", "found en/books/index.html (redirected)"},
                 {"en/books/#x", "found en/books/index.html #x"},
                 {"/", "same-page index.html"},
                 {".", "same-page index.html"},
                 {"./", "same-page index.html"},
                 {"empty/", "missing empty/index.html"},  // a folder without an index.html
                 {"empty", "missing empty/index.html (redirected)"},
                 {"nowhere/", "missing nowhere/index.html"},
                 {"style.css/", "missing style.css"},  // a file named as a folder
                 {"en//index.html", "broken"},         // an empty name
             });
}

// A browser stops at the root when a link climbs too far, so such a link may seem to work there;
// here it is broken.
TEST(ResolveLink, AboveTheRootIsBroken) {
  expectFrom("index.html", {
                               {"../index.html", "broken"},
                               {"/../index.html", "broken"},
                               {"..", "broken"},
                               {"%2e%2e/index.html", "broken"},  // dots written as escapes
                               {".%2E/x", "broken"},
                           });
  // The depth is followed step by step: "../en/../../x" goes from en to the root, into en, back to
  // the root and then above it, where it breaks although it enters a real folder on the way.
  expectFrom("en/index.html", {
                                  {"../../style.css", "broken"},
                                  {"../en/../../x", "broken"},
                                  {"..\\..\\style.css", "broken"},
                                  {"../style.css", "found style.css"},
                              });
}

// The path is cut into names before escapes are decoded, so "a%2Fb.html" is one name with a slash
// in it and not a file b.html in a folder a. Decoding happens once: "100%25.html" becomes
// "100%.html" and stops there. Fragments go the other way and are kept escaped, so a raw e with an
// accent becomes %C3%A9.
TEST(ResolveLink, EscapesAndNamesBeyondAscii) {
  expectFrom("en/index.html",
             {
                 {"about%20us.html", "found en/about us.html"},
                 {"about us.html", "found en/about us.html"},
                 {"caf\xc3\xa9.html", "found en/caf\xc3\xa9.html"},
                 {"caf%C3%A9.html", "found en/caf\xc3\xa9.html"},
                 {"caf%c3%a9.html", "found en/caf\xc3\xa9.html"},
                 {"100%25.html", "found en/100%.html"},
                 {"100%.html", "found en/100%.html"},  // a '%' without hex digits stays
                 {"a+b.html", "found en/a+b.html"},    // '+' is no blank in a path
                 {"a%2Bb.html", "found en/a+b.html"},
                 // A byte that is no UTF-8 is U+FFFD to the browser, so it names no file.
                 {"caf\xe9.html", "missing en/caf\xef\xbf\xbd.html"},
                 {"a%2Fb.html", "broken"},  // an escaped slash inside a name
                 {"a%5Cb.html", "broken"},
                 {"a%00b.html", "broken"},  // control bytes, escaped or not
                 {"a\x01"
                  "b.html",
                  "broken"},
                 {"a%3Ab.html", "broken"},  // no file on Windows has a ':' in its name
                 {"./x:y.html", "broken"},
                 {"#caf\xc3\xa9", "same-page en/index.html #caf%C3%A9"},
                 {"#a b\"<>`", "same-page en/index.html #a%20b%22%3C%3E%60"},
             });
}

// .hidden.html is in the list of files and is still broken, so the name is judged before the
// lookup can find it. Windows drops a dot or a blank at the end of a name, so "index.html." would
// open index.html there while other systems find nothing.
TEST(ResolveLink, NamesThePreviewServerNeverServes) {
  expectFrom("index.html", {
                               {".hidden.html", "broken"},
                               {".well-known/security.txt", "found .well-known/security.txt"},
                               {"index.html.", "broken"},
                               {"index.html%20", "broken"},
                               {"...", "broken"},
                           });
}

// The scheme is given in lower case, whatever the link wrote. A link that begins with two slashes
// names a host but no scheme, so its scheme is empty and resolved() shows "external :".
TEST(ResolveLink, SchemesAndHosts) {
  expectFrom("en/index.html",
             {
                 {"https://example.org/x", "external https:"},
                 {"HTTP://example.org/", "external http:"},
                 {"mailto:me@example.org", "external mailto:"},
                 {"javascript:void(0)", "external javascript:"},
                 {"data:text/plain,x", "external data:"},
                 {"file:///etc/passwd", "external file:"},
                 {"//cdn.example.org/x.js", "external :"},
                 {"\\\\server\\share\\x", "external :"},  // backslashes are slashes
                 {"/\\host/x", "external :"},
                 {"tel:+1-555", "external tel:"},
                 {"a.b-c+d:x", "external a.b-c+d:"},
             });
  // A scheme begins with a letter: this is a name, and a ':' in it no file has on Windows.
  EXPECT_EQ(resolved("en/index.html", "1a:b"), "broken");
}

// A single letter before the colon is taken for a drive and makes the link broken, where a longer
// scheme would make it external.
TEST(ResolveLink, WindowsSpellings) {
  expectFrom("en/books/book01.html",
             {
                 {"..\\index.html", "found en/index.html"},
                 {"..\\..\\img\\logo.png", "found img/logo.png"},
                 {"\\style.css", "found style.css"},
                 {"C:/site/index.html", "broken"},  // a drive: the browser reads "c:" as a scheme
                 {"c:\\site\\index.html", "broken"},
                 {"C:index.html", "broken"},
             });
  // resolved() leaves the reason out, so this case calls resolveLink() itself. Only the word
  // "drive" is pinned, and the rest of the wording is free to change.
  LinkTarget drive = resolveLink("C:/x.html", linkBase("index.html", nullptr), site());
  EXPECT_NE(drive.reason.find("drive"), std::string::npos) << drive.reason;
}

TEST(ResolveLink, TheBaseHrefMovesEveryRelativeLink) {
  // This base is a folder, so relative links start in en/books, and the base's own page is that
  // folder's index.html.
  std::string docs = "/en/books/";
  EXPECT_EQ(resolved("index.html", "book01.html", &docs), "found en/books/book01.html");
  EXPECT_EQ(resolved("index.html", "/style.css", &docs), "found style.css");
  // A fragment alone names the base's page, which here is not the page itself.
  EXPECT_EQ(resolved("index.html", "#x", &docs), "found en/books/index.html #x");
  // A relative base is itself resolved from the page first: "en/" from index.html gives the folder
  // en at the root.
  std::string relative = "en/";
  EXPECT_EQ(resolved("index.html", "books/book01.html", &relative), "found en/books/book01.html");
  // A base that names the page itself keeps a lone fragment on the same page.
  std::string self = "index.html";
  EXPECT_EQ(resolved("index.html", "#x", &self), "same-page index.html #x");
  // The base's query is dropped, and an empty link leads to the base's file rather than to the
  // page that holds the link.
  std::string file = "en/books/book01.html?q";
  EXPECT_EQ(resolved("index.html", "", &file), "found en/books/book01.html");
  // Under a base on another site a relative link is external with the base's scheme, while a link
  // with a scheme of its own keeps that.
  std::string remote = "https://example.org/";
  EXPECT_EQ(resolved("index.html", "a.html", &remote), "external https:");
  EXPECT_EQ(resolved("index.html", "mailto:x", &remote), "external mailto:");
  std::string host = "//cdn.example.org/";
  EXPECT_EQ(resolved("index.html", "a.html", &host), "external :");
  // The base climbs above the root, which breaks the links that start from it. A link from the
  // root needs nothing of the base's folder and is still found.
  std::string above = "../../";
  EXPECT_EQ(resolved("en/index.html", "style.css", &above), "broken");
  EXPECT_EQ(resolved("en/index.html", "/style.css", &above), "found style.css");
  // An empty base acts like none: "books/" starts from the page's own folder, en.
  std::string empty = "";
  EXPECT_EQ(resolved("en/index.html", "books/", &empty), "found en/books/index.html");
}

TEST(ResolveLink, FragmentsNameIdsOrTheTop) {
  // The last id holds a percent sign as plain text. It shows that the fragment is compared as
  // written before it is decoded, and that the ids are not decoded at all, since "xA" does not
  // find it.
  std::vector<std::string> ids = {"a b", "caf\xc3\xa9", "ch1", "x%41"};
  EXPECT_EQ(findFragment("ch1", ids), FragmentMatch::Element);
  EXPECT_EQ(findFragment("CH1", ids), FragmentMatch::Missing);  // ids are case-sensitive
  EXPECT_EQ(findFragment("a%20b", ids), FragmentMatch::Element);
  EXPECT_EQ(findFragment("caf%C3%A9", ids), FragmentMatch::Element);
  EXPECT_EQ(findFragment("x%41", ids), FragmentMatch::Element);  // as written, before decoding
  EXPECT_EQ(findFragment("xA", ids), FragmentMatch::Missing);
  EXPECT_EQ(findFragment("", ids), FragmentMatch::Top);
  EXPECT_EQ(findFragment("top", ids), FragmentMatch::Top);
  // "top" matches in any case, unlike an id, but an element that has the id "top" is taken first.
  EXPECT_EQ(findFragment("ToP", ids), FragmentMatch::Top);
  EXPECT_EQ(findFragment("top", {"top"}), FragmentMatch::Element);
  EXPECT_EQ(findFragment("nope", ids), FragmentMatch::Missing);
  // A fragment as resolution keeps it.
  LinkTarget target = resolveLink("#caf\xc3\xa9", linkBase("index.html", nullptr), site());
  // Resolution keeps the fragment as "caf%C3%A9" and findFragment() decodes it again, so the two
  // must agree on escaping for the id to be found.
  EXPECT_EQ(findFragment(target.fragment, ids), FragmentMatch::Element);
}

TEST(ResolveLink, LongAndManyNamesStayCheap) {
  std::string deep;
  // Ten thousand names go down and as many climbs come back, which ends exactly at the root; one
  // climb more would be broken. No time is checked, so a slow way through shows only as a long
  // run.
  for (int i = 0; i < 10000; ++i) deep += "a/";
  for (int i = 0; i < 10000; ++i) deep += "../";
  EXPECT_EQ(resolved("index.html", deep + "style.css"), "found style.css");
  // A name of 1048576 bytes is reported whole, not cut.
  EXPECT_EQ(resolved("index.html", std::string(1 << 20, 'x')),
            "missing " + std::string(1 << 20, 'x'));
}
