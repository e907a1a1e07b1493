// The paths of the site that a run's links asked about, each numbered once for the run with the
// answer it had: the run's own files (and the folders above them) numbered before any page is
// checked and read on no lock; any other path looked up in the site's folder the first time a
// thread asks for it, and kept under a lock. A page keeps the numbers of what its links asked,
// which is all that its verdicts depend on beside the ids of the pages they name.
#ifndef VELMORA_CHECK_SITE_TARGETS_H_
#define VELMORA_CHECK_SITE_TARGETS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "links/resolve_link.h"
#include "platform/file_system.h"

/// One path as the site answered for it.
struct SiteAnswer {
  SiteEntries::Kind kind = SiteEntries::Kind::None;
  /// Of a file of the folder that holds ids (a page, an SVG image): its size and date, so that
  /// a change of its ids is seen. 0 for the run's own files (their pages say) and other files.
  int64_t size = 0;
  int64_t modifiedNanos = 0;
};

/// Stands for "no number".
constexpr uint32_t kNoTarget = static_cast<uint32_t>(-1);

class SiteTargets {
 public:
  /// `made`: the files the run makes, relative to `folder` (native; "" for the folder velmora
  /// works in), '/' between names.
  SiteTargets(FileSystem& fileSystem, std::string folder, const std::vector<std::string>& made);
  SiteTargets(const SiteTargets&) = delete;
  SiteTargets& operator=(const SiteTargets&) = delete;

  /// The number of `path` and what the site holds there; a path that is not one of the run's
  /// is looked up the first time it is asked. Any thread may ask.
  uint32_t look(const std::string& path, SiteEntries::Kind* kind);

  /// The number of `path` when it is one of the run's files or a folder above them (with its
  /// kind), else kNoTarget. Any thread.
  uint32_t madeNumber(std::string_view path, SiteEntries::Kind* kind) const;

  /// The number of `path` when it is known, else kNoTarget. Any thread.
  uint32_t find(const std::string& path) const;

  /// What the folder holds at `path` now, looked up anew (for a path not of the run's).
  SiteAnswer lookUp(std::string_view path) const;

  // Once no thread asks any more:
  size_t size() const { return madeCount_ + others_.size(); }
  const std::string& path(uint32_t number) const;
  const SiteAnswer& answer(uint32_t number) const;
  /// Which of `made` the number names; -1 for a folder above them or a path not of the run's.
  ptrdiff_t madeIndex(uint32_t number) const {
    return number < madeFiles_ ? static_cast<ptrdiff_t>(number) : -1;
  }
  /// Looks up every path not of the run's anew (the folder may have changed while the pages
  /// were made); returns the numbers whose answer changed, the new answer kept.
  std::vector<uint32_t> lookUpAgain();

  FileSystem& fileSystem() const { return fileSystem_; }
  const std::string& folder() const { return folder_; }
  /// The native path of `path` (relative to the folder).
  std::string fileOf(std::string_view path) const;
  /// The run's files, as given.
  std::vector<std::string> madeFiles() const {
    return std::vector<std::string>(madePaths_.begin(),
                                    madePaths_.begin() + static_cast<ptrdiff_t>(madeFiles_));
  }
  size_t madeCount() const { return madeFiles_; }

 private:
  FileSystem& fileSystem_;
  std::string folder_;
  std::deque<std::string> madePaths_;  ///< the run's files, then the folders above them
  size_t madeFiles_ = 0, madeCount_ = 0;
  std::unordered_map<std::string_view, uint32_t> madeNumbers_;  ///< views of madePaths_
  mutable std::mutex lock_;
  /// The other paths (guarded while threads ask), numbered from madeCount_ on.
  std::deque<std::pair<std::string, SiteAnswer>> others_;
  std::unordered_map<std::string, uint32_t> otherNumbers_;
};

/// One thread's questions to the site (a SiteEntries for resolution): each path asked of the
/// targets once; the numbers of what a page asked are added to `asked`.
class TargetQueries : public SiteEntries {
 public:
  explicit TargetQueries(SiteTargets& targets) : targets_(targets) {}
  Kind kind(const std::string& path) const override;
  /// The number of `path`, asked before.
  uint32_t numberOf(const std::string& path) const;
  std::vector<uint32_t>* asked = nullptr;

 private:
  SiteTargets& targets_;
  mutable std::unordered_map<std::string, std::pair<uint32_t, Kind>> known_;
};

/// Whether a fragment can name an id of the file at `path`: a page, or an SVG image.
bool holdsIds(std::string_view path);

#endif  // VELMORA_CHECK_SITE_TARGETS_H_
