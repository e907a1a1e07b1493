// The loop of a watch mode, whatever its rounds make: it waits for changes to what the last
// round was made from, lets a burst of them settle, hands them to the next round, starts another
// round for a change that came during one, and ends when the process is asked to stop.
#ifndef VELMORA_WATCH_WATCH_LOOP_H_
#define VELMORA_WATCH_WATCH_LOOP_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_watch.h"

/// What a round is to look at.
struct WatchRound {
  /// Changed paths, as the watcher gave them (see WatchEvents::paths), without temporary files.
  std::vector<std::string> changed;
  /// Paths watched since the round before began: they may have changed before their watch
  /// began, so they are to be examined as if they had changed.
  std::vector<std::string> newlyWatched;
  /// Events were lost: everything watched is to be examined.
  bool rescan = false;
};

/// What a round did.
struct RoundResult {
  WatchList watch;  ///< what to watch until the next round
  /// What the watch mode itself writes (its pages): changes to these start no round, unless
  /// they are in `watch.files` too.
  std::vector<std::string> ownOutputs;
  bool clean = true;  ///< no error in the round
  /// What to watch is what the round before said to watch (the lists above are left empty).
  bool sameWatch = false;
};

using RoundFunction = std::function<RoundResult(const WatchRound&)>;

/// The time the loop counts in; tests give it a clock of their own.
class LoopClock {
 public:
  virtual ~LoopClock() = default;
  virtual int64_t nowNanos() = 0;
};

/// std::chrono::steady_clock, the clock of WatchEvents::seenNanos.
LoopClock& steadyLoopClock();

struct LoopOptions {
  /// A round starts this long after the last change of a burst: an editor's save (write, then
  /// rename) and a tool's writes of many files come closer together; a person's saves, further.
  int64_t quietMillis = 5;
  int64_t longestDelayMillis = 500;  ///< and at the latest this long after its first
  /// Examine the paths watched after a round in a round of their own (see newlyWatched).
  bool roundForNewlyWatched = true;
};

struct LoopHooks {
  /// A message for the user, such as why the watcher now polls.
  std::function<void(const std::string& message)> notice;
  /// Each change as it comes in, before it settles: for measuring the time from a save to its
  /// event, `seenNanos` is steady_clock's time when the watcher took it from the system.
  std::function<void(const std::vector<std::string>& paths, int64_t seenNanos)> changeSeen;
};

struct LoopEnd {
  bool lastRoundClean = true;  ///< the last round (or `first`) had no error
  int rounds = 0;
};

/// Watches what `first` (the build before the loop) names and runs `round` for its changes
/// until the watcher reports a stop (see platform/stop_signal.h).
LoopEnd runWatchLoop(FileWatcher& watcher, const RoundResult& first, const RoundFunction& round,
                     const LoopOptions& options, const LoopHooks& hooks, LoopClock& clock);

#endif  // VELMORA_WATCH_WATCH_LOOP_H_
