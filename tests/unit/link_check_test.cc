/*
 * Checks how an output path becomes a path inside the site folder, then runs checkLinks on pages
 * held in memory. The results refer to a page by its index in the list passed in, so the order of
 * that list matters to the expectations. Broken links are expected in the order in which the page
 * writes them.
 */
#include "check/link_check.h"

#include <gtest/gtest.h>

#include "support/memory_file_system.h"

// Dots are resolved before the folder is judged: "sub/../../a.html" ends one level above it and is
// outside. "/site/outer" begins with the letters of "/site/out" but is another folder, so whole
// names have to be compared.
TEST(LinkCheck, APageIsNamedByItsPathInTheSiteFolder) {
  struct Row {
    const char* output;
    const char* path;  // null: outside the folder
  } rows[] = {
      {"index.html", "index.html"},
      {"./en/../en/a.html", "en/a.html"},
      {"en\\books\\b.html", "en/books/b.html"},
      {"../a.html", nullptr},
      {"sub/../../a.html", nullptr},
      {"/site/out/a.html", "a.html"},
      {"/site/outer/a.html", nullptr},
      {"/elsewhere/a.html", nullptr},
  };
  for (const Row& row : rows) {
    std::string path;
    bool inside = sitePathOf(row.output, "/site/out", &path);
    EXPECT_EQ(inside, row.path != nullptr) << row.output;
    if (row.path && inside) {
      EXPECT_EQ(path, row.path) << row.output;
    }
  }
}

TEST(LinkCheck, FindsEachKindOfBrokenLinkAndCountsTheRest) {
  MemoryFileSystem fileSystem;
  fileSystem.addFolder("img");
  fileSystem.addFile("img\\a.png", "png");
  fileSystem.addFile("other.html", "<p id=\"there\">");
  fileSystem.addFile("index.html",
                     "<a href=\"books/book1.html\">missing</a>\n"
                     "<a href=\"books/book01.html#chap2\">fragment</a>\n"
                     "<img srcset=\"img/a.png 1x, img/b.png 2x\">\n"
                     "<a href=\"other.html#there\">on disk</a> <a href=\"https://x.org/\">out</a>\n"
                     "<a href=\"#top\">top</a> <a href=\"../up.html\">above</a>\n");
  fileSystem.addFile("books\\book01.html",
                     "<h2 id=\"chap1\">1</h2> <a href=\"../index.html\">up</a>");
  LinkSite site(fileSystem);
  // These are site paths with forward slashes. In the pairs below, the output path comes first and
  // may keep its backslashes, with the site path after it.
  site.made = {"index.html", "books/book01.html"};
  std::vector<CheckedPage> pages{{"index.html", "index.html"},
                                 {"books\\book01.html", "books/book01.html"}};
  LinkCheckResult result = checkLinks(site, pages, nullptr);
  ASSERT_EQ(result.broken.size(), 4u);
  EXPECT_EQ(result.broken[0].value, "books/book1.html");
  EXPECT_EQ(result.broken[0].problem, "no such file");
  // The hint is one inserted "0" away from the link.
  EXPECT_EQ(result.broken[0].hint, "books/book01.html");
  EXPECT_EQ(result.broken[1].value, "books/book01.html#chap2");
  EXPECT_EQ(result.broken[1].problem, "no element with id 'chap2'");
  EXPECT_EQ(result.broken[1].hint, "books/book01.html#chap1");
  EXPECT_EQ(result.broken[2].value, "img/b.png");
  EXPECT_EQ(result.broken[3].value, "../up.html");
  for (const BrokenLink& link : result.broken) EXPECT_EQ(link.page, 0u);
  // Eight links in index.html, the two srcset images counted one by one, and one in book01.html.
  // The external link is part of the nine. "#top" is not among the broken ones although no element
  // has that id, as HTML gives it a meaning of its own.
  EXPECT_EQ(result.links, 9u);
  EXPECT_EQ(result.external, 1u);
  // The link is written "../index.html" in books/, and is kept as the site path it leads to.
  EXPECT_EQ(result.targets[1], std::vector<std::string>{"index.html"});
  EXPECT_TRUE(result.unreadable.empty());
}

TEST(LinkCheck, APageThatCannotBeReadIsSaidSo) {
  MemoryFileSystem fileSystem;
  LinkSite site(fileSystem);
  LinkCheckResult result = checkLinks(site, {{"gone.html", "gone.html"}}, nullptr);
  ASSERT_EQ(result.unreadable.size(), 1u);
  EXPECT_EQ(result.unreadable[0].first, 0u);
}
