// The local links of pages checked against what the site holds: each page's links found and
// resolved (links/) from its bytes (as the batch wrote them, or read back), each fragment looked
// up among the ids of its page once every page is read, and each link that leads nowhere given a
// hint. Links with a scheme or a host of their own are counted and never fetched.
#ifndef VELMORA_CHECK_LINK_CHECK_H_
#define VELMORA_CHECK_LINK_CHECK_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check/site_targets.h"
#include "links/link_hints.h"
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
  /// The file looked for, from which the hint is found among the site's files; "" for a
  /// fragment, and for a link that can mean no file.
  std::string missing;
  /// The writtenSign of its place (link_source.h), once known.
  bool signKnown = false;
  uint64_t sign = 0;
};

/// A link with a fragment to another file, looked up once that file's ids are known.
struct FragmentLink {
  size_t offset = 0;
  std::string value;
  uint32_t target = 0;  ///< the file it names
  std::string fragment;
};

/// What one page's bytes say of its links.
struct PageFindings {
  bool read = false;
  std::string error;               ///< why it could not be read
  std::vector<std::string> ids;    ///< sorted, unique
  std::vector<BrokenLink> broken;  ///< those the page alone shows broken, by place
  std::vector<FragmentLink> fragments;
  std::vector<uint32_t> targets;  ///< what its links asked of the site: sorted, unique
  size_t links = 0, external = 0;
};

/// Finds and resolves the links of the page at `sitePath` whose `size` bytes are `text`,
/// asking `site`; the fragments of its links to itself are looked up at once.
void examinePage(const std::string& sitePath, const char* text, size_t size, TargetQueries& site,
                 PageFindings* findings);

/// Reads the whole of the regular file `path`; false with `err` when it cannot.
bool readPage(FileSystem& fileSystem, const std::string& path, std::unique_ptr<char[]>* text,
              size_t* size, std::string* err);

/// The ids of the files that fragments name: those of the pages examined in the run, and
/// those of the site's other files, read once each.
class TargetIds {
 public:
  explicit TargetIds(const SiteTargets& targets) : targets_(targets) {}
  /// The ids of the page `target`, examined in the run (null: it could not be read).
  void add(uint32_t target, const std::vector<std::string>* ids) { known_[target] = ids; }
  bool has(uint32_t target) const { return known_.count(target) != 0; }
  /// Reads the file `target` for its ids, unless they are known.
  void readIds(uint32_t target);
  /// The ids of `target` (added or read before); null when it could not be read.
  const std::vector<std::string>* of(uint32_t target) const;

 private:
  const SiteTargets& targets_;
  std::unordered_map<uint32_t, const std::vector<std::string>*> known_;
  std::unordered_map<uint32_t, std::unique_ptr<std::vector<std::string>>> read_;
};

/// The hints for links to missing files: the nearest of the run's files, each missing name
/// looked for once. One a thread.
class MissingHints {
 public:
  explicit MissingHints(const NameHints& names) : names_(names) {}
  /// How the page at `sitePath` would write the link to the file nearest to `missing`.
  std::string hint(const std::string& sitePath, const std::string& missing);

 private:
  const NameHints& names_;
  std::unordered_map<std::string, std::string> nearest_;
};

/// Completes the broken links of the page at `sitePath` (index `page`) as `findings` holds
/// them: its fragments looked up in `ids`, each broken link given its hint (from `hints`) and
/// its page; returns them by place.
std::vector<BrokenLink> finishPage(const std::string& sitePath, size_t page, PageFindings& findings,
                                   const TargetIds& ids, MissingHints* hints);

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
  /// For each page: the paths of the site its links asked about (each once), relative to the
  /// site's folder.
  std::vector<std::vector<std::string>> targets;
  /// The pages that could not be read, each with why.
  std::vector<std::pair<size_t, std::string>> unreadable;
};

/// Checks the links of `pages` in `site`, read from the file system, on this thread.
LinkCheckResult checkLinks(const LinkSite& site, const std::vector<CheckedPage>& pages);

/// The path of `output` (a page's -o, native or not) relative to the site's folder, '/' between
/// names, its "." and ".." taken away; false for a page outside the folder. `workAbsolute` is
/// the folder velmora works in, for an absolute `output`.
bool sitePathOf(const std::string& output, const std::string& workAbsolute, std::string* path);

/// Tells, for -v, how long a check of `pages` pages (`readBack` of them read back) took since
/// `began`.
void tellCheckTime(size_t pages, size_t readBack, std::chrono::steady_clock::time_point began);

#endif  // VELMORA_CHECK_LINK_CHECK_H_
