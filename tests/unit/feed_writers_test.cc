/*
 * Compares the Atom feed and the sitemap built from a list of pages with the exact XML expected.
 * Entries bring their own tags, while the feed's tags come through a lookup function. An unusable
 * date costs the feed a warning, but a missing author makes it fail with an error.
 */
#include "lists/feed_writers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Tags may be given here in whatever order reads best, since they are sorted before use.
ListEntry post(const std::string& path, std::vector<std::pair<std::string, std::string>> tags) {
  ListEntry entry;
  entry.path = path;
  entry.tags = std::move(tags);
  sortTags(&entry.tags);
  return entry;
}

// The lambda keeps its own copy of the map, because callers pass a temporary. The pointers it
// returns point into that copy, and a missing tag gives null.
OwnTag tagsOf(const std::map<std::string, std::string>& own) {
  return [own](const std::string& name) -> const std::string* {
    auto found = own.find(name);
    return found == own.end() ? nullptr : &found->second;
  };
}

}  // namespace

TEST(AtomFeed, WritesEveryElementTheFormatAsksFor) {
  std::vector<ListEntry> posts{
      post("posts/b.html", {{"title", "Fish &amp; chips <em>now</em>"},
                            {"date", "2024-04-14"},
                            {"summary", "Lunch"}}),
      post("posts/a.html", {{"title", "Mill"}, {"date", "not a date"}, {"author", "A &amp; B"}})};
  ResolvedList list;
  // The list holds pointers into the vector, so the vector must neither grow nor go away while the
  // list is in use.
  for (const ListEntry& entry : posts) list.pages.push_back(&entry);
  std::string xml, error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(atomFeed(list, "feed.xml", "https://x.org",
                       tagsOf({{"title", "Walks"}, {"author", "Us"}}), &xml, &warnings, &error))
      << error;
  // A title is already HTML, so its "&amp;" is escaped once more to "&amp;amp;", while the
  // author's name stays "A &amp; B". The entry with the bad date gets 2024-04-14, the one valid
  // date in the list, and so does the feed. The first entry has no author element because the feed
  // names one.
  EXPECT_EQ(xml,
            "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
            "  <title type=\"html\">Walks</title>\n"
            "  <id>https://x.org/feed.xml</id>\n"
            "  <link rel=\"self\" href=\"https://x.org/feed.xml\"/>\n"
            "  <link rel=\"alternate\" href=\"https://x.org/\"/>\n"
            "  <updated>2024-04-14T00:00:00Z</updated>\n"
            "  <author><name>Us</name></author>\n"
            "  <entry>\n"
            "    <title type=\"html\">Fish &amp;amp; chips &lt;em&gt;now&lt;/em&gt;</title>\n"
            "    <id>https://x.org/posts/b.html</id>\n"
            "    <link rel=\"alternate\" href=\"https://x.org/posts/b.html\"/>\n"
            "    <updated>2024-04-14T00:00:00Z</updated>\n"
            "    <summary type=\"html\">Lunch</summary>\n"
            "  </entry>\n"
            "  <entry>\n"
            "    <title type=\"html\">Mill</title>\n"
            "    <id>https://x.org/posts/a.html</id>\n"
            "    <link rel=\"alternate\" href=\"https://x.org/posts/a.html\"/>\n"
            "    <updated>2024-04-14T00:00:00Z</updated>\n"
            "    <author><name>A &amp; B</name></author>\n"
            "  </entry>\n"
            "</feed>\n");
  // Asserted, not just expected, because the next line reads the first warning.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("'not a date' of posts/a.html is not a date"), std::string::npos);
}

TEST(AtomFeed, NeedsAnAuthorUnlessEveryEntryHasOne) {
  ListEntry entry = post("p.html", {{"date", "2024-01-01"}});
  ResolvedList list;
  list.pages.push_back(&entry);
  std::string xml, error;
  std::vector<std::string> warnings;
  // Neither the entry nor the feed has an author here, and the error has to name the page at
  // fault.
  EXPECT_FALSE(atomFeed(list, "feed.xml", "https://x.org", tagsOf({}), &xml, &warnings, &error));
  EXPECT_NE(error.find("p.html"), std::string::npos);
  // An empty feed is a feed: the epoch dates it when nothing else does.
  ResolvedList none;
  xml.clear();
  // With no entries there is none that lacks an author, so the same empty tags now succeed.
  ASSERT_TRUE(atomFeed(none, "feed.xml", "https://x.org", tagsOf({}), &xml, &warnings, &error));
  EXPECT_NE(xml.find("<updated>1970-01-01T00:00:00Z</updated>"), std::string::npos);
  EXPECT_EQ(xml.find("<entry>"), std::string::npos);
}

TEST(Sitemap, NamesEveryPageByItsAddress) {
  std::vector<ListEntry> pages{post("b c.html", {{"date", "2024-01-02"}}),
                               post("a&b/caf\xc3\xa9.html", {{"updated", "2024-01-02 10:00"}}),
                               post("x.html", {{"date", "soon"}})};
  ResolvedList list;
  for (const ListEntry& entry : pages) list.pages.push_back(&entry);
  std::vector<std::string> warnings;
  // Pages come out in order of path, although "b c.html" is listed first. Paths are
  // percent-encoded byte by byte, so the two bytes of "\xc3\xa9" become %C3%A9. A date with a time
  // becomes a full UTC stamp, while a plain date stays as it is.
  EXPECT_EQ(sitemapXml(list, "https://x.org", &warnings),
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
            "  <url><loc>https://x.org/a%26b/caf%C3%A9.html</loc>"
            "<lastmod>2024-01-02T10:00:00Z</lastmod></url>\n"
            "  <url><loc>https://x.org/b%20c.html</loc><lastmod>2024-01-02</lastmod></url>\n"
            "  <url><loc>https://x.org/x.html</loc></url>\n"
            "</urlset>\n");
  // The date "soon" just leaves out lastmod; unlike the feed, the sitemap gives no warning for it.
  EXPECT_TRUE(warnings.empty());
}
