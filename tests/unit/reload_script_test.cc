/*
 * Checks where the reload script tag goes into a page, and that BodyEndFinder, fed the page in
 * pieces, leads to the same place as injectReloadScript given the whole text.
 */
#include "serve/reload_script.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

TEST(InjectReloadScript, BeforeTheLastBodyEndOrAtTheEnd) {
  const std::string tag = reloadScriptTag("docs/a \"b\".html");
  EXPECT_EQ(tag,
            "<script src=\"/.velmora-live/reload.js\" data-page=\"docs/a &quot;b&quot;.html\">"
            "</script>");
  EXPECT_EQ(injectReloadScript("<body>x</BODY >", "docs/a \"b\".html"),
            "<body>x" + tag + "</BODY >");
  EXPECT_EQ(injectReloadScript("<p>x", "docs/a \"b\".html"), "<p>x" + tag);
}

// A page looked through a piece at a time finds the </body> that the whole page has, wherever
// the pieces are cut.
TEST(BodyEndFinder, FindsWhatTheWholePageHasWhereverItIsCut) {
  const std::string pages[] = {
      "",      "no end here",   "</body>",   "<body>a</body>b</BoDy>c",
      "</bod", "x</body</body", "<</body>>", std::string(100, '<') + "/body" + std::string(7, '/'),
  };
  // The fixed seed gives the same cuts on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string tag = reloadScriptTag("p.html");
  for (const std::string& page : pages) {
    std::string whole = injectReloadScript(page, "p.html");
    for (int round = 0; round < 50; ++round) {
      BodyEndFinder finder;
      size_t at = 0;
      while (at < page.size()) {
        // Pieces hold 1 to 7 bytes and "</body>" is 7 long, so most cuts split it across calls to
        // feed.
        size_t piece = 1 + random() % 7;
        if (piece > page.size() - at) piece = page.size() - at;
        finder.feed(page.data() + at, piece);
        at += piece;
      }
      // The offset counts from the start of the page, not of the last piece: 15 for
      // "<body>a</body>b</BoDy>c".
      uint64_t end = finder.lastBodyEnd();
      size_t insertAt = end == BodyEndFinder::kNone ? page.size() : static_cast<size_t>(end);
      ASSERT_EQ(page.substr(0, insertAt) + tag + page.substr(insertAt), whole) << page;
    }
  }
}
