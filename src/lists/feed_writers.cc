/*
 * Builds the text of an Atom feed and of a sitemap from a resolved list of pages. The feed takes
 * two passes, one to check authors and settle dates and one to write, because the feed's date,
 * which undated entries borrow, is known only after the first. Both outputs share the choice of an
 * entry's date and the building of addresses, and both start at the root element, with no XML
 * declaration.
 */
#include "lists/feed_writers.h"

#include <algorithm>

#include "lists/page_paths.h"
#include "lists/xml_text.h"

namespace {

// The warning in sitemapXml spells this number out as text, so the two must change together.
const size_t kSitemapLimit = 50000;
const char kEpoch[] = "1970-01-01T00:00:00Z";

// An entry's date: its "updated", else its "date".
const std::string* dateOf(const ListEntry& entry) {
  // An "updated" that does not parse still wins here: the callers do not go on to "date".
  const std::string* updated = entry.tag("updated");
  return updated ? updated : entry.tag("date");
}

// The type tells a reader that the text is escaped markup, so escaping it once gives the HTML
// back.
void htmlElement(const char* name, const std::string& html, const char* indent, std::string* out) {
  *out += indent;
  *out += "<";
  *out += name;
  *out += " type=\"html\">";
  *out += xmlEscaped(html);
  *out += "</";
  *out += name;
  *out += ">\n";
}

void author(const std::string& html, const char* indent, std::string* out) {
  *out += indent;
  *out += "<author><name>" + xmlEscaped(htmlText(html)) + "</name></author>\n";
}

}  // namespace

// The result is already escaped for XML, so callers put it into text and attributes as it is. An
// empty path gives the prefix and a slash.
std::string absoluteAddress(const std::string& sitePrefix, const std::string& path) {
  return xmlEscaped(escapedUrlPath(sitePrefix + "/" + path, true));
}

bool atomFeed(const ResolvedList& list, const std::string& feedPath, const std::string& sitePrefix,
              const OwnTag& ownTag, std::string* xml, std::vector<std::string>* warnings,
              std::string* error) {
  const std::string* feedAuthor = ownTag("author");
  // Each entry's date, and the newest of them, which dates the feed.
  std::vector<std::string> dates(list.pages.size());
  std::vector<bool> dated(list.pages.size(), false);
  std::string newest;
  int64_t newestSeconds = 0;
  for (size_t i = 0; i < list.pages.size(); ++i) {
    const ListEntry& entry = *list.pages[i];
    // Atom wants an author on the feed or on each entry. This fails before anything is added to
    // xml, though warnings of earlier entries stay.
    if (!feedAuthor && !entry.tag("author")) {
      *error = "the feed has no author, and its entry " + entry.path +
               " has none either: define the meta-tag author in the feed's page";
      return false;
    }
    const std::string* date = dateOf(entry);
    int64_t seconds = 0;
    if (date && atomDate(*date, &dates[i], &seconds)) {
      dated[i] = true;
      // The test for empty lets the first valid date in even when its seconds are 0 or less; on
      // equal seconds the earlier entry's date stays.
      if (newest.empty() || seconds > newestSeconds) {
        newest = dates[i];
        newestSeconds = seconds;
      }
    } else {
      warnings->push_back(date ? "the date '" + *date + "' of " + entry.path +
                                     " is not a date: its entry in the feed takes the feed's"
                               : entry.path +
                                     " defines neither updated nor date: its entry in the "
                                     "feed takes the feed's");
    }
  }
  if (newest.empty()) {
    const std::string* own = ownTag("updated");
    if (!own) own = ownTag("date");
    // Atom requires an updated element, so the epoch stands in when the feed's own tag gives no
    // date either.
    if (!own || !atomDate(*own, &newest)) newest = kEpoch;
  }
  std::string& out = *xml;
  out += "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  const std::string* title = ownTag("title");
  htmlElement("title", title ? *title : std::string(), "  ", &out);
  if (const std::string* subtitle = ownTag("subtitle"))
    htmlElement("subtitle", *subtitle, "  ", &out);
  // The address doubles as the feed's id, so a new prefix or path makes it another feed to
  // readers.
  std::string self = absoluteAddress(sitePrefix, feedPath);
  out += "  <id>" + self + "</id>\n";
  out += "  <link rel=\"self\" href=\"" + self + "\"/>\n";
  out += "  <link rel=\"alternate\" href=\"" + absoluteAddress(sitePrefix, "") + "\"/>\n";
  out += "  <updated>" + newest + "</updated>\n";
  if (feedAuthor) author(*feedAuthor, "  ", &out);
  for (size_t i = 0; i < list.pages.size(); ++i) {
    const ListEntry& entry = *list.pages[i];
    std::string address = absoluteAddress(sitePrefix, entry.path);
    out += "  <entry>\n";
    const std::string* entryTitle = entry.tag("title");
    htmlElement("title", entryTitle ? *entryTitle : std::string(), "    ", &out);
    out += "    <id>" + address + "</id>\n";
    out += "    <link rel=\"alternate\" href=\"" + address + "\"/>\n";
    out += "    <updated>" + (dated[i] ? dates[i] : newest) + "</updated>\n";
    if (const std::string* entryAuthor = entry.tag("author")) author(*entryAuthor, "    ", &out);
    if (const std::string* summary = entry.tag("summary"))
      htmlElement("summary", *summary, "    ", &out);
    out += "  </entry>\n";
  }
  out += "</feed>\n";
  return true;
}

std::string sitemapXml(const ResolvedList& list, const std::string& sitePrefix,
                       std::vector<std::string>* warnings) {
  // Sorted as a copy, since the list is const; a list with a sort key keeps its order.
  std::vector<const ListEntry*> pages = list.pages;
  if (list.spec.sortKey.empty()) {
    std::sort(pages.begin(), pages.end(),
              [](const ListEntry* a, const ListEntry* b) { return a->path < b->path; });
  }
  // Exactly 50,000 pages pass without a warning; above that, all are still written.
  if (pages.size() > kSitemapLimit) {
    warnings->push_back("the sitemap holds " + std::to_string(pages.size()) +
                        " pages, more than the 50,000 that the sitemaps protocol allows in one "
                        "file: make two sitemaps of two patterns");
  }
  std::string out = "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  for (const ListEntry* page : pages) {
    out += "  <url><loc>" + absoluteAddress(sitePrefix, page->path) + "</loc>";
    const std::string* date = dateOf(*page);
    std::string lastmod;
    // Unlike in the feed, a missing or unreadable date just leaves lastmod out, without a warning.
    if (date && sitemapDate(*date, &lastmod)) out += "<lastmod>" + lastmod + "</lastmod>";
    out += "</url>\n";
  }
  out += "</urlset>\n";
  return out;
}
