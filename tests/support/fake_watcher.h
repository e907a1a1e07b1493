// A watch without a system: a clock that moves only when told to, and a watcher that hands out
// scripted events at their times on that clock (and a stop once the script has run out and the
// loop would wait without end), for tests of the watch loop and of the watch's rounds.
#ifndef VELMORA_SUPPORT_FAKE_WATCHER_H_
#define VELMORA_SUPPORT_FAKE_WATCHER_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_watch.h"
#include "watch/watch_loop.h"

class FakeClock : public LoopClock {
 public:
  int64_t nowNanos() override { return now; }
  int64_t now = 0;
};

class FakeWatcher : public FileWatcher {
 public:
  static constexpr int64_t kMilli = 1000000;

  explicit FakeWatcher(FakeClock* clock) : clock_(clock) {}

  /// Events for `paths` at `millis` on the clock; `before`, when given, runs just before they
  /// are handed out (a save that the events report).
  void at(int64_t millis, std::vector<std::string> paths, bool rescan = false,
          std::function<void()> before = nullptr);
  /// Events for `paths` written at `millis`, and still open for writing after it (`open`) or
  /// closed, as inotify tells a save under way.
  void writtenAt(int64_t millis, std::vector<std::string> paths, bool open);
  void stopAt(int64_t millis);
  void noticeAt(int64_t millis, const std::string& notice);

  void watch(const WatchList& list) override { lists.push_back(list); }
  bool wait(int64_t timeoutMillis, WatchEvents* events) override;
  std::string method() const override { return "fake"; }

  std::vector<WatchList> lists;  ///< every list it was given to watch, in order

 private:
  struct Scripted {
    int64_t nanos;
    WatchEvents events;
    std::function<void()> before;
    int writing = 0;  ///< 1: its paths are open for writing from then on; -1: closed
  };
  FakeClock* clock_;
  std::deque<Scripted> script_;
  std::vector<std::string> beingWritten_;
};

#endif  // VELMORA_SUPPORT_FAKE_WATCHER_H_
