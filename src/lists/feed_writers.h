// The documents that lists write whole: an Atom feed (RFC 4287) and a sitemap (the sitemaps.org
// protocol), from a page's resolved list, with every value escaped for XML (see xml_text.h) and
// every address absolute.
#ifndef VELMORA_LISTS_FEED_WRITERS_H_
#define VELMORA_LISTS_FEED_WRITERS_H_

#include <functional>
#include <string>
#include <vector>

#include "lists/page_lists.h"

/// A meta-tag of the page being made (the feed's own); null when it is undefined.
using OwnTag = std::function<const std::string*(const std::string& name)>;

/// The Atom feed of `list` for the feed at the normal path `feedPath` of the site `sitePrefix`
/// (not empty). `warnings` gets one line for each entry whose date is not one. False with
/// `error` when the feed has no author although an entry has none.
bool atomFeed(const ResolvedList& list, const std::string& feedPath, const std::string& sitePrefix,
              const OwnTag& ownTag, std::string* xml, std::vector<std::string>* warnings,
              std::string* error);

/// The sitemap of `list`, its pages by output path, of the site `sitePrefix` (not empty);
/// `warnings` gets a line when it holds more pages than the protocol allows.
std::string sitemapXml(const ResolvedList& list, const std::string& sitePrefix,
                       std::vector<std::string>* warnings);

/// The address of the page at the normal path `path` on the site `sitePrefix`, escaped for a
/// URL and then for XML.
std::string absoluteAddress(const std::string& sitePrefix, const std::string& path);

#endif  // VELMORA_LISTS_FEED_WRITERS_H_
