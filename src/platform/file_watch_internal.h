// What the watchers of every system share, for the platform's own files only: the watch list
// arranged by folder with how each entry is reported, the placing of the system's folder watches
// (on a missing folder's nearest existing ancestor until it is made), the polling watcher, and
// what each system provides for them.
#ifndef VELMORA_PLATFORM_FILE_WATCH_INTERNAL_H_
#define VELMORA_PLATFORM_FILE_WATCH_INTERNAL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_watch.h"

// --- provided by each system (file_watch_posix.cc, file_watch_win32.cc)

/// The system's separator.
char nativeSeparator();

/// `path` absolute, in the system's form, without "." parts, doubled or trailing separators.
std::string absoluteNativePath(const std::string& path);

/// The form of a name (or a path) in which two spellings of one name compare equal.
std::string nameKey(const std::string& name);

/// What polling compares of one path (links followed).
struct ProbedPath {
  bool exists = false;
  bool folder = false;
  int64_t size = 0;
  int64_t modified = 0;  ///< ns since the epoch
  int64_t changed = 0;   ///< status change (POSIX) or creation (Windows), ns since the epoch
  uint64_t device = 0;
  uint64_t index = 0;
  bool operator==(const ProbedPath& o) const {
    return exists == o.exists && folder == o.folder && size == o.size && modified == o.modified &&
           changed == o.changed && device == o.device && index == o.index;
  }
  bool operator!=(const ProbedPath& o) const { return !(*this == o); }
};

ProbedPath probePath(const std::string& native);

/// A hash of a file's bytes; false when it cannot be read.
bool hashFileBytes(const std::string& native, uint64_t* hash);

/// The steady clock, in ns: what deadlines and the time a change was seen are measured by.
int64_t steadyNanos();

/// The clock files are stamped by, in ns since the epoch.
int64_t fileClockNanos();

/// Waits `millis` or until a stop is asked for; true when one was.
bool waitForStop(int64_t millis);

/// A watcher of the system's own events, which the system can run out of.
class NativeWatcher : public FileWatcher {
 public:
  void watch(const WatchList& list) override { tryWatch(list, nullptr); }
  /// Watches `list`; false when the system ran out of what watching takes (`why` says which
  /// limit to raise): the watcher is then of no more use.
  virtual bool tryWatch(const WatchList& list, std::string* why) = 0;
  /// True once a wait found the system's watches run out (`why` as for tryWatch).
  virtual bool broken(std::string* why) const = 0;
};

/// The system's watcher, or null when it cannot start (`why` says why).
std::unique_ptr<NativeWatcher> newNativeWatcher(const WatchOptions& options, std::string* why);

// --- shared (file_watch_table.cc)

/// `path` with `separator` for either separator, without "." parts, doubled or trailing ones
/// (a root keeps its own: "/", "C:\", "\\server\share\").
std::string cleanPath(const std::string& path, char separator);

/// The folder that holds `native` (absolute, clean); empty for a root.
std::string parentFolder(const std::string& native);

/// One folder that the list watches entries of.
struct WatchedFolder {
  std::string native;                ///< absolute, in the system's form
  std::vector<std::string> wholeAs;  ///< the caller's spellings when all entries count
  std::map<std::string, std::vector<std::string>> names;  ///< nameKey -> the caller's paths
};

/// The list by folder, keyed by nameKey of the folder's native path.
std::map<std::string, WatchedFolder> arrangeByFolder(const WatchList& list);

/// What a change to the entry `name` of `folder` reports.
void reportEntry(const WatchedFolder& folder, const std::string& name,
                 std::set<std::string>* paths);

/// What a folder that went or came back reports: the folder and every name watched in it.
void reportFolder(const WatchedFolder& folder, std::set<std::string>* paths);

/// The system's watches of whole folders, as FolderPlacement asks for them.
class SystemFolderWatches {
 public:
  enum class Added { Yes, Missing, Exhausted };
  virtual ~SystemFolderWatches() = default;
  /// Watches the folder `native`; `id` names the watch in the events (two paths of one folder
  /// may get the same id).
  virtual Added addFolderWatch(const std::string& native, int* id) = 0;
  virtual void removeFolderWatch(int id) = 0;
};

/// Which system watch serves each watched folder: its own, or while it is missing its nearest
/// existing ancestor, which sees it made. Turns the system's events into reported paths.
class FolderPlacement {
 public:
  explicit FolderPlacement(SystemFolderWatches* system) : system_(system) {}
  /// Watches `list`; false when the system's watches ran out.
  bool set(const WatchList& list);
  /// An event about the entry `name` of the folder watched as `id`; false as for set.
  bool entryChanged(int id, const std::string& name, std::set<std::string>* paths);
  /// The watch `id` ended: its folder was removed, moved away or unmounted; false as for set.
  bool watchLost(int id, std::set<std::string>* paths);
  /// Whether a watched folder is missing (watched through an ancestor, or not at all).
  bool anyMissing() const;
  /// Tries every missing folder again, for a system that may not tell of a folder made; false
  /// as for set.
  bool retryMissing(std::set<std::string>* paths);
  size_t systemWatchCount() const { return watches_.size(); }

 private:
  struct SystemWatch {
    int id = -1;
    std::set<std::string> self;                               ///< folders watched here
    std::map<std::string, std::set<std::string>> standingIn;  ///< next name -> missing folders
  };
  bool place(const std::string& key, bool* self);
  bool ensure(const std::string& native, bool* missing);
  void dropRole(const std::string& key);
  void releaseIfUnused(const std::string& native);
  bool replace(const std::string& key, std::set<std::string>* paths);

  SystemFolderWatches* system_;
  std::map<std::string, WatchedFolder> wanted_;  ///< by folder key
  std::map<std::string, std::string> placed_;    ///< folder key -> native path of its watch
  std::map<std::string, SystemWatch> watches_;   ///< by native path
  std::map<int, std::set<std::string>> pathsOfId_;
};

/// A system watcher of whole folders placed by FolderPlacement, which is of no more use once
/// the system's watches ran out (`ranOut` says which limit to raise).
class PlacedFolderWatcher : public NativeWatcher, protected SystemFolderWatches {
 public:
  bool tryWatch(const WatchList& list, std::string* why) override {
    if (placement_.set(list) && !exhausted_) return true;
    if (why) *why = ranOut_;
    exhausted_ = true;
    return false;
  }

  bool broken(std::string* why) const override {
    if (exhausted_) *why = ranOut_;
    return exhausted_;
  }

 protected:
  explicit PlacedFolderWatcher(const char* ranOut) : ranOut_(ranOut), placement_(this) {}

  const char* ranOut_;
  FolderPlacement placement_;
  bool exhausted_ = false;  ///< the system's watches ran out
};

/// The watcher that compares file statuses every `options.pollMillis`.
std::unique_ptr<FileWatcher> newPollingWatcher(const WatchOptions& options);

#endif  // VELMORA_PLATFORM_FILE_WATCH_INTERNAL_H_
