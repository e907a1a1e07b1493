/*
 * Checks how a list's argument becomes the pages it shows, and how a page that holds lists is
 * split into several pages. An argument is parsed into a request, a book built over a vector of
 * entries prepares that request, and resolving it for a page's path and role gives pointers to
 * entries in the order shown. Splitting takes prepared requests and gives made pages, whose roles
 * and value pages go back into resolving. The last test takes a digest of resolved lists, which
 * has to stay the same when a tag the page does not show is added.
 */
#include "lists/page_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/page_splits.h"
#include "lists/set_book.h"

namespace {

// The tags are sorted here, so a test may write them in any order; code that adds a tag afterwards
// has to call sortTags again unless the new name already sorts last.
ListEntry page(const std::string& path, std::vector<std::pair<std::string, std::string>> tags) {
  ListEntry entry;
  entry.path = path;
  entry.tags = std::move(tags);
  sortTags(&entry.tags);
  return entry;
}

// A refused argument is reported with EXPECT_TRUE because the ASSERT forms need a function that
// returns void; the test then runs on with whatever the parser left in the request.
ListRequest spec(const std::string& argument) {
  ListRequest read;
  std::string error;
  EXPECT_TRUE(parseListRequest(argument, &read, &error)) << error;
  return read;
}

// The paths a list of `argument` shows on the page at `path`.
std::vector<std::string> listed(SetBook& book, const std::string& argument, const std::string& path,
                                PageRole role = PageRole(), ListKind kind = ListKind::List) {
  ListRequest read = spec(argument);
  // The flag here and the kind passed to resolveList come from one value, so a sitemap is both
  // prepared and resolved as one. The empty last argument of resolveList takes the place of the
  // value pages, which a list without by= has no use for.
  book.prepare(read, kind == ListKind::Sitemap);
  ResolvedList list = resolveList(book, read, kind, path, role, {});
  std::vector<std::string> paths;
  for (const ListEntry* entry : list.pages) paths.push_back(entry->path);
  return paths;
}

// The order is neither that of the paths (b stands before a) nor wholly that of the dates, so a
// list that is not sorted shows up. By date the posts run b, a, c; nodate.html has no key to sort
// by, and sub/d.html is one folder deeper, where '*' does not reach but '**' does. The draft tag
// is empty on purpose: its presence counts, not its value.
std::vector<ListEntry> blog() {
  return {
      page("index.html", {{"title", "Home"}}),
      page("posts/b.html", {{"date", "2024-03-02"}, {"tags", "river, spring"}}),
      page("posts/a.html", {{"date", "2024-12-01"}, {"tags", "river"}, {"draft", ""}}),
      page("posts/c.html", {{"date", "2025-01-12"}, {"tags", "town"}}),
      page("posts/nodate.html", {}),
      page("posts/sub/d.html", {{"date", "2020-01-01"}}),
  };
}

}  // namespace

TEST(ResolveList, SortsByTheKeyWithPagesWithoutItLast) {
  std::vector<ListEntry> entries = blog();
  SetBook book(entries);
  EXPECT_EQ(listed(book, "posts/*.html sort=date", "index.html"),
            (std::vector<std::string>{"posts/b.html", "posts/a.html", "posts/c.html",
                                      "posts/nodate.html"}));
  // Reversing turns only the pages that have the key; the one without it stays last.
  EXPECT_EQ(listed(book, "posts/*.html sort=date reverse", "index.html"),
            (std::vector<std::string>{"posts/c.html", "posts/a.html", "posts/b.html",
                                      "posts/nodate.html"}));
  // Without sort= the pages come in the order of their paths.
  EXPECT_EQ(listed(book, "posts/**.html", "index.html"),
            (std::vector<std::string>{"posts/a.html", "posts/b.html", "posts/c.html",
                                      "posts/nodate.html", "posts/sub/d.html"}));
  // The first call of listed above prepared the same argument on this book, so this request is
  // resolved directly to see the count and the names of the pages without the key.
  ListRequest read = spec("posts/*.html sort=date");
  ResolvedList list = resolveList(book, read, ListKind::List, "index.html", PageRole(), {});
  EXPECT_EQ(list.withoutKey, 1u);
  EXPECT_EQ(list.withoutKeyNamed, std::vector<std::string>{"posts/nodate.html"});
}

TEST(ResolveList, ChoosesSlicesAndNeighbours) {
  std::vector<ListEntry> entries = blog();
  SetBook book(entries);
  EXPECT_EQ(listed(book, "posts/*.html if=draft", "index.html"),
            std::vector<std::string>{"posts/a.html"});
  EXPECT_EQ(listed(book, "posts/*.html unless=date", "index.html"),
            std::vector<std::string>{"posts/nodate.html"});
  EXPECT_EQ(listed(book, "posts/*.html sort=date first=2", "index.html"),
            (std::vector<std::string>{"posts/b.html", "posts/a.html"}));
  // By date the set is b, a, c, nodate. With per=3 the first part takes three of them and the
  // second part the one that is left.
  PageRole second;
  second.part = 2;
  EXPECT_EQ(listed(book, "posts/*.html sort=date per=3", "index.html", second),
            std::vector<std::string>{"posts/nodate.html"});
  EXPECT_EQ(listed(book, "posts/*.html sort=date previous", "posts/a.html"),
            std::vector<std::string>{"posts/b.html"});
  EXPECT_EQ(listed(book, "posts/*.html sort=date next", "posts/a.html"),
            std::vector<std::string>{"posts/c.html"});
  // The first page of the order has no previous one, and a page outside the set, such as
  // index.html below, has no neighbours at all; both give an empty list.
  EXPECT_EQ(listed(book, "posts/*.html sort=date previous", "posts/b.html"),
            std::vector<std::string>{});
  EXPECT_EQ(listed(book, "posts/*.html sort=date next", "index.html"), std::vector<std::string>{});
  // The page itself is taken out before first=2 counts: a, b, c, nodate becomes b, c, nodate, cut
  // to b and c. Cutting first would leave b alone.
  EXPECT_EQ(listed(book, "posts/*.html others first=2", "posts/a.html"),
            (std::vector<std::string>{"posts/b.html", "posts/c.html"}));
  EXPECT_EQ(listed(book, "nothing/*.html", "index.html"), std::vector<std::string>{});
}

TEST(ResolveList, FindsTranslationsByTheirPath) {
  std::vector<ListEntry> entries{page("en/walks/mill.html", {{"lang", "en"}}),
                                 page("de/walks/mill.html", {{"lang", "de"}}),
                                 page("fr/walks/mill.html", {{"lang", "fr"}}),
                                 page("de/walks/other.html", {}), page("mill.html", {})};
  SetBook book(entries);
  // Only the first folder may differ: the rest of the path, walks/mill.html, has to be the same,
  // so de/walks/other.html is left out. The page itself is not listed, and mill.html at the root
  // has no first folder to exchange.
  EXPECT_EQ(listed(book, "*/** translations", "en/walks/mill.html"),
            (std::vector<std::string>{"de/walks/mill.html", "fr/walks/mill.html"}));
  EXPECT_EQ(listed(book, "*/** translations", "mill.html"), std::vector<std::string>{});
}

TEST(ResolveList, AddedPagesAreInSitemapsAlone) {
  std::vector<ListEntry> entries = blog();
  ListEntry part = page("page/2/index.html", {});
  // This mark alone keeps the entry out of ordinary lists; its path matches the pattern in both
  // calls below.
  part.generated = true;
  entries.push_back(part);
  SetBook book(entries);
  EXPECT_EQ(listed(book, "page/**.html", "x.html"), std::vector<std::string>{});
  EXPECT_EQ(listed(book, "page/**.html", "x.html", PageRole(), ListKind::Sitemap),
            std::vector<std::string>{"page/2/index.html"});
}

TEST(ResolveList, SortsAHundredThousandPages) {
  std::vector<ListEntry> entries;
  // 7919 shares no factor with 100000, so the products taken modulo 100000 are all different,
  // which the strict comparison below relies on. The largest product, 99999 * 7919, is about 792
  // million and still fits an int of 32 bits.
  for (int i = 0; i < 100000; ++i) {
    // Dates out of order, a tenth of them missing.
    int day = (i * 7919) % 100000;
    std::vector<std::pair<std::string, std::string>> tags;
    if (i % 10 != 3) tags.emplace_back("n", std::to_string(day));
    entries.push_back(page("p/" + std::to_string(i) + ".html", tags));
  }
  SetBook book(entries);
  ListRequest read = spec("p/*.html sort=n reverse");
  book.prepare(read, false);
  ResolvedList list = resolveList(book, read, ListKind::List, "x.html", PageRole(), {});
  ASSERT_EQ(list.pages.size(), 100000u);
  EXPECT_EQ(list.withoutKey, 10000u);
  // The 90000 pages with the key come first, so the tags read here are not null. Comparing them as
  // numbers also shows that the sort does so: by bytes "9" would be greater than "10000".
  for (size_t k = 1; k < 90000; ++k) {
    ASSERT_GT(std::stol(*list.pages[k - 1]->tag("n")), std::stol(*list.pages[k]->tag("n")));
  }
  for (size_t k = 90000; k < list.pages.size(); ++k) ASSERT_EQ(list.pages[k]->tag("n"), nullptr);
}

TEST(SplitPage, MakesPartsAsTheLongestListNeeds) {
  std::vector<ListEntry> entries = blog();
  SetBook book(entries);
  ListRequest read = spec("posts/*.html sort=date reverse per=3");
  book.prepare(read, false);
  PageSplit split = splitPage("blog/index.html", {read}, book);
  ASSERT_EQ(split.pages.size(), 2u);
  EXPECT_EQ(split.pages[0].path, "blog/index.html");
  EXPECT_EQ(split.pages[1].path, "blog/page/2/index.html");
  EXPECT_EQ(split.pages[1].role.part, 2u);
  // Four posts at three a part make two parts. The links are relative to the part that holds them,
  // and the first part is given no list.previous, as the last one is given no list.next.
  std::vector<std::pair<std::string, std::string>> first{
      {"list.part", "1"}, {"list.parts", "2"}, {"list.next", "page/2/index.html"}};
  EXPECT_EQ(split.pages[0].given, first);
  std::vector<std::pair<std::string, std::string>> second{
      {"list.part", "2"}, {"list.parts", "2"}, {"list.previous", "../../index.html"}};
  EXPECT_EQ(split.pages[1].given, second);
  // An empty set makes the page itself, its one part.
  ListRequest none = spec("none/*.html per=3");
  book.prepare(none, false);
  EXPECT_EQ(splitPage("index.html", {none}, book).pages.size(), 1u);
}

TEST(SplitPage, MakesAPageForEachValue) {
  std::vector<ListEntry> entries = blog();
  SetBook book(entries);
  ListRequest values = spec("posts/*.html by=tags");
  // Both requests group by tags. The tag "river, spring" counts as two values, so river has two
  // members and spring and town one each; with per=1 only river needs a second part, which makes
  // five pages with the index.
  ListRequest members = spec("posts/*.html by=tags sort=date per=1");
  book.prepare(values, false);
  book.prepare(members, false);
  PageSplit split = splitPage("tags/index.html", {values, members}, book);
  std::vector<std::string> paths;
  for (const MadePage& made : split.pages) paths.push_back(made.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"tags/index.html", "tags/river/index.html",
                                             "tags/river/page/2/index.html",
                                             "tags/spring/index.html", "tags/town/index.html"}));
  EXPECT_TRUE(split.pages[0].role.valuesPage);
  ASSERT_NE(split.pages[2].role.value, nullptr);
  EXPECT_EQ(*split.pages[2].role.value, "river");
  // The page itself lists the values, each value's page the pages that have it.
  ResolvedList index = resolveList(book, values, ListKind::List, "tags/index.html",
                                   split.pages[0].role, split.valuePages);
  ASSERT_TRUE(index.ofValues);
  ASSERT_EQ(index.values.size(), 3u);
  EXPECT_EQ(index.values[0].value, "river");
  EXPECT_EQ(index.values[0].count, 2u);
  EXPECT_EQ(index.values[0].path, "tags/river/index.html");
  // By date river holds b and then a, so its second part of one page shows a.
  ResolvedList river = resolveList(book, members, ListKind::List, "tags/river/page/2/index.html",
                                   split.pages[2].role, split.valuePages);
  ASSERT_EQ(river.pages.size(), 1u);
  EXPECT_EQ(river.pages[0]->path, "posts/a.html");
  // River leads with two pages. Spring and town tie at one, and the tie keeps the order of the
  // names although the sort is reversed.
  ListRequest byCount = spec("posts/*.html by=tags sort=count reverse");
  book.prepare(byCount, false);
  ResolvedList counted = resolveList(book, byCount, ListKind::List, "tags/index.html",
                                     split.pages[0].role, split.valuePages);
  EXPECT_EQ(counted.values[0].value, "river");
  EXPECT_EQ(counted.values[1].value, "spring");
}

TEST(SplitPage, RefusesTwoWaysOfSplittingOnePage) {
  std::vector<ListEntry> entries = blog();
  SetBook book(entries);
  ListRequest a = spec("posts/*.html per=2"), b = spec("posts/*.html per=3");
  ListRequest c = spec("posts/*.html by=tags"), d = spec("posts/*.html by=date");
  for (const ListRequest* s : {&a, &b, &c, &d}) book.prepare(*s, false);
  // Two part sizes, or two tags to group by, cannot both shape one page; the same request given
  // twice is no conflict.
  EXPECT_NE(splitPage("index.html", {a, b}, book).error, "");
  EXPECT_NE(splitPage("index.html", {c, d}, book).error, "");
  EXPECT_EQ(splitPage("index.html", {a, a}, book).error, "");
}

TEST(ListsDigest, ChangesWithWhatThePageShowsAlone) {
  std::vector<ListEntry> entries = blog();
  auto digestOf = [](std::vector<ListEntry>& all, const std::vector<std::string>& names) {
    // A new book is built on each call, so that it sees the tags changed between the calls.
    SetBook book(all);
    ListRequest read = spec("posts/*.html sort=date");
    book.prepare(read, false);
    PageLists lists;
    lists.path = "index.html";
    lists.lists[listKey(ListKind::List, "posts/*.html sort=date")] =
        resolveList(book, read, ListKind::List, "index.html", PageRole(), {});
    return listsDigest(lists, names, {});
  };
  uint64_t before = digestOf(entries, {"title"});
  // The name sorts after date and tags, so the entry stays sorted without another call of
  // sortTags; title, added next, belongs before zzz and needs one.
  entries[1].tags.emplace_back("zzz", "unshown");
  EXPECT_EQ(digestOf(entries, {"title"}), before);
  entries[1].tags.emplace_back("title", "shown");
  sortTags(&entries[1].tags);
  EXPECT_NE(digestOf(entries, {"title"}), before);
}
