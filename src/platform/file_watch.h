// Watching files and folders for changes: the system's own change events where it has them
// (inotify, ReadDirectoryChangesW), and a watcher that compares file statuses at intervals where
// it has none, where it runs out of watches, or where it is asked for. Events are hints: when
// some were lost the watcher says so ("rescan"), and the caller examines everything it watches.
#ifndef VELMORA_PLATFORM_FILE_WATCH_H_
#define VELMORA_PLATFORM_FILE_WATCH_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// What a watcher watches, in velmora's own path form. A file is watched through its folder, so
/// that a file replaced by a rename (an editor's save), removed or made again is seen, and so is
/// a folder removed and made again. A folder's entries count as they appear and go.
struct WatchList {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

/// What one wait found.
struct WatchEvents {
  /// The changed paths, each once: a watched file as `watch` was given it, a folder's entry as
  /// the folder's path, a separator and the entry's name, and a watched folder that was removed
  /// or made again as the folder's path.
  std::vector<std::string> paths;
  bool rescan = false;    ///< events were lost: anything watched may have changed
  bool stop = false;      ///< the process was asked to stop (see platform/stop_signal.h)
  std::string notice;     ///< to tell the user, such as why the watcher now polls
  int64_t seenNanos = 0;  ///< steady clock (std::chrono::steady_clock) when the events came in
  /// The changed paths that a program has written since it last closed them, as far as the
  /// system tells (inotify does; other watchers leave it empty): a save still under way.
  std::vector<std::string> beingWritten;
};

class FileWatcher {
 public:
  virtual ~FileWatcher() = default;

  /// Watches exactly `list` from now on. What stays watched keeps the changes it has seen;
  /// what is new is watched from now.
  virtual void watch(const WatchList& list) = 0;

  /// Waits at most `timeoutMillis` (without end when negative) for a change to something watched,
  /// a stop or a notice, and fills `events` with all that has come; false when nothing came.
  virtual bool wait(int64_t timeoutMillis, WatchEvents* events) = 0;

  /// How it watches, for messages: "inotify", "ReadDirectoryChangesW", "polling every 500 ms".
  virtual std::string method() const = 0;
};

struct WatchOptions {
  bool forcePolling = false;  ///< compare file statuses at intervals, never the system's events
  int pollMillis = 500;       ///< the interval of polling
  /// Tests only: behave as if the system had no more than this many watches (0: its own limit).
  int nativeWatchLimit = 0;
  /// Tests only: polling takes file times as a file system whose clock moves in steps of this
  /// many ns would give them (0: as they are).
  int64_t fileClockStepNanos = 0;
};

/// A watcher for this system. It falls back to polling, and says so in a notice that names the
/// system limit to raise, when the system's watches run out or its events cannot be had.
std::unique_ptr<FileWatcher> newFileWatcher(const WatchOptions& options);

/// The form in which two spellings of one path compare equal: the same separators, and on
/// Windows the same letter case.
std::string watchKey(const std::string& path);

#endif  // VELMORA_PLATFORM_FILE_WATCH_H_
