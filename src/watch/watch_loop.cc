#include "watch/watch_loop.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "watch/editor_files.h"

namespace {

class SteadyClock : public LoopClock {
 public:
  int64_t nowNanos() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

const int64_t kNanosPerMilli = 1000000;

// What has come since the last round, by watchKey so that each path is handed on once.
struct Pending {
  std::map<std::string, std::string> changed;
  std::map<std::string, std::string> newlyWatched;
  bool rescan = false;
  bool any = false;
  int64_t firstNanos = 0;
  int64_t lastNanos = 0;

  void note(int64_t now) {
    if (!any) firstNanos = now;
    lastNanos = now;
    any = true;
  }
  int64_t dueNanos(const LoopOptions& options) const {
    return std::min(lastNanos + options.quietMillis * kNanosPerMilli, latestNanos(options));
  }
  int64_t latestNanos(const LoopOptions& options) const {
    return firstNanos + options.longestDelayMillis * kNanosPerMilli;
  }
  // True when one of the changed paths is among `paths`.
  bool writes(const std::vector<std::string>& paths) const {
    for (const std::string& path : paths) {
      if (changed.count(watchKey(path))) return true;
    }
    return false;
  }
  WatchRound take() {
    WatchRound round;
    for (const auto& path : changed) round.changed.push_back(path.second);
    for (const auto& path : newlyWatched) {
      if (!changed.count(path.first)) round.newlyWatched.push_back(path.second);
    }
    round.rescan = rescan;
    *this = Pending();
    return round;
  }
};

// The state of what is watched: its paths, and the outputs whose changes are the loop's own.
struct Watched {
  std::set<std::string> keys;
  std::set<std::string> fileKeys;
  std::set<std::string> ownOutputs;

  // Takes `result` in; the paths it watches that were not watched before go to `added`.
  void take(const RoundResult& result, std::map<std::string, std::string>* added) {
    std::set<std::string> now;
    fileKeys.clear();
    for (const std::string& file : result.watch.files) {
      now.insert(watchKey(file));
      fileKeys.insert(watchKey(file));
      if (added && !keys.count(watchKey(file))) (*added)[watchKey(file)] = file;
    }
    for (const std::string& folder : result.watch.folders) {
      now.insert(watchKey(folder));
      if (added && !keys.count(watchKey(folder))) (*added)[watchKey(folder)] = folder;
    }
    keys = std::move(now);
    ownOutputs.clear();
    for (const std::string& output : result.ownOutputs) ownOutputs.insert(watchKey(output));
  }

  bool counts(const std::string& path) const {
    if (isMomentaryFileName(path)) return false;
    std::string key = watchKey(path);
    return !ownOutputs.count(key) || fileKeys.count(key);
  }
};

bool sameWatch(const RoundResult& a, const RoundResult& b) {
  return a.watch.files == b.watch.files && a.watch.folders == b.watch.folders &&
         a.ownOutputs == b.ownOutputs;
}

}  // namespace

LoopClock& steadyLoopClock() {
  static SteadyClock clock;
  return clock;
}

LoopEnd runWatchLoop(FileWatcher& watcher, const RoundResult& first, const RoundFunction& round,
                     const LoopOptions& options, const LoopHooks& hooks, LoopClock& clock) {
  LoopEnd end;
  end.lastRoundClean = first.clean;
  Watched watched;
  Pending pending;
  watcher.watch(first.watch);
  // The paths that `first` was made from were read before their watch began.
  watched.take(first, options.roundForNewlyWatched ? &pending.newlyWatched : nullptr);
  if (!pending.newlyWatched.empty())
    pending.note(clock.nowNanos() - options.quietMillis * kNanosPerMilli);
  RoundResult last = first;
  bool waitingForWrites = false;  // the round is due, but a save is still under way
  for (;;) {
    int64_t timeoutMillis = -1;
    if (pending.any) {
      int64_t due = waitingForWrites ? pending.latestNanos(options) : pending.dueNanos(options);
      int64_t left = due - clock.nowNanos();
      timeoutMillis = left <= 0 ? 0 : (left + kNanosPerMilli - 1) / kNanosPerMilli;
    }
    WatchEvents events;
    watcher.wait(timeoutMillis, &events);
    if (!events.notice.empty() && hooks.notice) hooks.notice(events.notice);
    if (events.stop) break;
    // The save waited for may have been closed now.
    waitingForWrites = waitingForWrites && pending.writes(events.beingWritten);
    int64_t now = clock.nowNanos();
    std::vector<std::string> counted;
    for (const std::string& path : events.paths) {
      if (watched.counts(path)) counted.push_back(path);
    }
    if (!counted.empty() || events.rescan) {
      if (hooks.changeSeen) hooks.changeSeen(counted, events.seenNanos);
      for (const std::string& path : counted) pending.changed.emplace(watchKey(path), path);
      pending.rescan = pending.rescan || events.rescan;
      pending.note(now);
    }
    if (!pending.any || now < pending.dueNanos(options)) continue;
    // A save still under way (written, not yet closed) is waited for, up to the longest delay:
    // a round must not read a file its editor has emptied and not yet written again.
    waitingForWrites = now < pending.latestNanos(options) && pending.writes(events.beingWritten);
    if (waitingForWrites) continue;
    RoundResult result = round(pending.take());
    ++end.rounds;
    end.lastRoundClean = result.clean;
    // Most rounds watch what the round before watched: a large site's list is not gone over
    // again then.
    if (result.sameWatch || sameWatch(result, last)) continue;
    // What changed during the round waits in the watcher for the next wait.
    watcher.watch(result.watch);
    std::map<std::string, std::string> added;
    watched.take(result, options.roundForNewlyWatched ? &added : nullptr);
    if (!added.empty()) {
      pending.newlyWatched = std::move(added);
      pending.note(clock.nowNanos() - options.quietMillis * kNanosPerMilli);  // due at once
    }
    last = std::move(result);
  }
  return end;
}
