// The watcher that compares file statuses at intervals: for a system without change events, one
// whose watches ran out, or when asked for. A file's status can stay the same through a change
// made within one tick of the file system's clock, so a file changed that recently is also
// compared by its bytes until its time is safely past. A scan of many files takes a while: the
// interval grows so that scans take no more than a small share of the time.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_watch_internal.h"
#include "platform/folders.h"
#include "platform/stop_signal.h"

namespace {

// How long after its last change a file's status alone may not tell a change (a file system's
// clock runs in ticks of up to two seconds).
const int64_t kRecentNanos = 3000000000LL;

// The interval is at least this many times the last scan's duration: scans take at most about
// 1.6% of one core, however many files are watched.
const int64_t kIdleShare = 64;

std::string joinAsSpelled(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
  return folder + separator + name;
}

struct FileState {
  std::string native;
  std::vector<std::string> spellings;
  ProbedPath probed;
  bool hashed = false;  ///< changed recently: `hash` holds its bytes' hash
  uint64_t hash = 0;
};

struct FolderState {
  std::string native;
  std::vector<std::string> spellings;
  ProbedPath probed;
  std::set<std::string> entries;
};

bool isRecent(const ProbedPath& probed) {
  if (!probed.exists || probed.folder) return false;
  int64_t latest = std::max(probed.modified, probed.changed);
  return latest > fileClockNanos() - kRecentNanos;
}

// The status of `native`, its times in steps of `stepNanos` when that is not 0.
ProbedPath probeInSteps(const std::string& native, int64_t stepNanos) {
  ProbedPath probed = probePath(native);
  if (stepNanos > 0) {
    probed.modified -= probed.modified % stepNanos;
    probed.changed -= probed.changed % stepNanos;
  }
  return probed;
}

// Records what `file` is now. The bytes are read before the status is taken again: a change
// between the two then shows in the status, and one after it in the bytes.
void takeSnapshot(FileState* file, ProbedPath probed, int64_t stepNanos) {
  file->hashed = false;
  if (isRecent(probed)) {
    file->hashed = hashFileBytes(file->native, &file->hash);
    probed = probeInSteps(file->native, stepNanos);
  }
  file->probed = probed;
}

void listEntries(FolderState* folder) {
  folder->entries.clear();
  if (!folder->probed.exists || !folder->probed.folder) return;
  std::vector<FolderEntry> entries;
  std::string reason;
  if (listFolder(folder->native, &entries, &reason) != ListOutcome::Listed) return;
  for (const FolderEntry& entry : entries) folder->entries.insert(entry.name);
}

class PollingWatcher : public FileWatcher {
 public:
  explicit PollingWatcher(const WatchOptions& options)
      : intervalNanos_(std::max(1, options.pollMillis) * 1000000LL),
        intervalMillis_(std::max(1, options.pollMillis)),
        stepNanos_(options.fileClockStepNanos) {}

  void watch(const WatchList& list) override {
    std::map<std::string, FileState> files;
    for (const std::string& path : list.files) {
      std::string native = absoluteNativePath(path);
      std::string key = nameKey(native);
      FileState& file = files[key];
      if (file.native.empty()) {
        auto old = files_.find(key);
        if (old != files_.end()) {
          file = old->second;  // what it was when first watched: a change since still counts
          file.spellings.clear();
        } else {
          file.native = native;
          takeSnapshot(&file, probeInSteps(native, stepNanos_), stepNanos_);
        }
      }
      if (std::find(file.spellings.begin(), file.spellings.end(), path) == file.spellings.end()) {
        file.spellings.push_back(path);
      }
    }
    std::map<std::string, FolderState> folders;
    for (const std::string& path : list.folders) {
      std::string native = absoluteNativePath(path);
      std::string key = nameKey(native);
      FolderState& folder = folders[key];
      if (folder.native.empty()) {
        auto old = folders_.find(key);
        if (old != folders_.end()) {
          folder = old->second;
          folder.spellings.clear();
        } else {
          folder.native = native;
          folder.probed = probePath(native);
          listEntries(&folder);
        }
      }
      if (std::find(folder.spellings.begin(), folder.spellings.end(), path) ==
          folder.spellings.end()) {
        folder.spellings.push_back(path);
      }
    }
    files_ = std::move(files);
    folders_ = std::move(folders);
  }

  bool wait(int64_t timeoutMillis, WatchEvents* events) override {
    int64_t start = steadyNanos();
    int64_t deadline = timeoutMillis < 0 ? INT64_MAX : start + timeoutMillis * 1000000LL;
    std::set<std::string> paths;
    for (;;) {
      if (stopRequested()) {
        events->stop = true;
        break;
      }
      int64_t now = steadyNanos();
      if (now >= nextScan_) {
        scan(&paths);
        int64_t end = steadyNanos();
        nextScan_ = end + std::max(intervalNanos_, (end - now) * kIdleShare);
        if (!paths.empty()) break;
      }
      now = steadyNanos();
      if (now >= deadline) break;
      int64_t until = std::min(nextScan_, deadline);
      int64_t millis = (until - now + 999999) / 1000000;
      if (waitForStop(millis)) {
        events->stop = true;
        break;
      }
    }
    events->paths.assign(paths.begin(), paths.end());
    events->seenNanos = steadyNanos();
    return !events->paths.empty() || events->stop;
  }

  std::string method() const override {
    return "polling every " + std::to_string(intervalMillis_) + " ms";  // or more, see kIdleShare
  }

 private:
  void scan(std::set<std::string>* paths) {
    for (auto& entry : files_) {
      FileState& file = entry.second;
      ProbedPath now = probeInSteps(file.native, stepNanos_);
      bool changed = now != file.probed;
      if (!changed && file.hashed) {
        uint64_t hash = 0;
        changed = !hashFileBytes(file.native, &hash) || hash != file.hash;
      }
      if (changed) paths->insert(file.spellings.begin(), file.spellings.end());
      if (changed || file.hashed) takeSnapshot(&file, now, stepNanos_);
    }
    for (auto& entry : folders_) {
      FolderState& folder = entry.second;
      ProbedPath now = probePath(folder.native);
      bool cameOrWent = now.exists != folder.probed.exists || now.folder != folder.probed.folder ||
                        now.device != folder.probed.device || now.index != folder.probed.index;
      std::set<std::string> before = std::move(folder.entries);
      folder.probed = now;
      listEntries(&folder);
      std::vector<std::string> differing;
      std::set_symmetric_difference(before.begin(), before.end(), folder.entries.begin(),
                                    folder.entries.end(), std::back_inserter(differing));
      for (const std::string& spelling : folder.spellings) {
        if (cameOrWent) paths->insert(spelling);
        for (const std::string& name : differing) paths->insert(joinAsSpelled(spelling, name));
      }
    }
  }

  int64_t intervalNanos_;
  int intervalMillis_;
  int64_t stepNanos_;
  int64_t nextScan_ = 0;
  std::map<std::string, FileState> files_;
  std::map<std::string, FolderState> folders_;
};

}  // namespace

std::unique_ptr<FileWatcher> newPollingWatcher(const WatchOptions& options) {
  return std::unique_ptr<FileWatcher>(new PollingWatcher(options));
}
