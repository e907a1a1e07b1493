// The local links of a set of pages checked against what the site holds: each page read through
// the file system, its links found and resolved (links/), each fragment looked up among the ids
// of its page; the links that lead nowhere, each with a hint. Links with a scheme or a host of
// their own are counted and never fetched.
#ifndef VELMORA_CHECK_LINK_CHECK_H_
#define VELMORA_CHECK_LINK_CHECK_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_system.h"

class LineWorkers;

/// A page whose links are checked.
struct CheckedPage {
  std::string file;      ///< where it is read (native path)
  std::string sitePath;  ///< relative to the site's folder, '/' between names
};

/// A link that leads nowhere.
struct BrokenLink {
  size_t page = 0;      ///< its page, by index
  size_t offset = 0;    ///< where its address begins in the page
  std::string value;    ///< the address as the browser reads it
  std::string problem;  ///< what is missing: "no such file", "no element with id 'x'"
  std::string hint;     ///< the link that may have been meant ("" for none)
};

/// What the site holds, as the check asks it.
struct LinkSite {
  explicit LinkSite(FileSystem& files) : fileSystem(files) {}
  FileSystem& fileSystem;
  /// The site's folder, native; "" for the folder velmora works in.
  std::string folder;
  /// The files the run makes there (pages and copies), relative to it, '/' between names:
  /// targets whether they are on disk or not, and the names hints are found among.
  std::vector<std::string> made;
};

struct LinkCheckResult {
  std::vector<BrokenLink> broken;  ///< by page, then by place
  size_t links = 0;                ///< every address found
  size_t external = 0;             ///< of those, the ones with a scheme or a host
  /// For each page: the files of the site its links lead to (found or not, each once), relative
  /// to the site's folder: what a watch keeps to know which pages to check again.
  std::vector<std::vector<std::string>> targets;
  std::vector<size_t> pageLinks, pageExternal;  ///< each page's addresses, and external ones
  /// The pages that could not be read, each with why.
  std::vector<std::pair<size_t, std::string>> unreadable;
};

/// Checks the links of `pages` in `site`, on the threads of `workers` when there are many pages
/// (null: on this thread).
LinkCheckResult checkLinks(const LinkSite& site, const std::vector<CheckedPage>& pages,
                           LineWorkers* workers);

/// The path of `output` (a page's -o, native or not) relative to the site's folder, '/' between
/// names, its "." and ".." taken away; false for a page outside the folder. `workAbsolute` is
/// the folder velmora works in, for an absolute `output`.
bool sitePathOf(const std::string& output, const std::string& workAbsolute, std::string* path);

#endif  // VELMORA_CHECK_LINK_CHECK_H_
