/*
 * Queues scripted events with their times and plays them back through wait, which also moves the
 * shared clock. The queue keeps the order of the calls that filled it and is not sorted by time.
 * The list of files open for writing carries over from one wait to the next.
 */
#include "support/fake_watcher.h"

#include <algorithm>
#include <utility>

void FakeWatcher::at(int64_t millis, std::vector<std::string> paths, bool rescan,
                     std::function<void()> before) {
  WatchEvents events;
  events.paths = std::move(paths);
  events.rescan = rescan;
  script_.push_back({millis * kMilli, events, std::move(before)});
}

void FakeWatcher::writtenAt(int64_t millis, std::vector<std::string> paths, bool open) {
  WatchEvents events;
  events.paths = std::move(paths);
  script_.push_back({millis * kMilli, events, nullptr, open ? 1 : -1});
}

void FakeWatcher::stopAt(int64_t millis) {
  WatchEvents events;
  events.stop = true;
  script_.push_back({millis * kMilli, events, nullptr});
}

void FakeWatcher::noticeAt(int64_t millis, const std::string& notice) {
  WatchEvents events;
  events.notice = notice;
  script_.push_back({millis * kMilli, events, nullptr});
}

bool FakeWatcher::wait(int64_t timeoutMillis, WatchEvents* events) {
  if (script_.empty() && timeoutMillis < 0) {
    events->stop = true;
    return true;
  }
  // An event due exactly at the end of the timeout still comes: from clock 0 with a timeout of 100
  // ms, one at 100 ms is handed out, while one at 101 ms leaves the clock at 100 ms and returns
  // false.
  if (script_.empty() ||
      (timeoutMillis >= 0 && script_.front().nanos > clock_->now + timeoutMillis * kMilli)) {
    clock_->now += timeoutMillis * kMilli;
    events->beingWritten = beingWritten_;
    return false;
  }
  // An event whose time has passed comes at once, without turning the clock back.
  if (script_.front().nanos > clock_->now) clock_->now = script_.front().nanos;
  if (script_.front().before) script_.front().before();
  *events = script_.front().events;
  for (const std::string& path : events->paths) {
    auto at = std::find(beingWritten_.begin(), beingWritten_.end(), path);
    if (script_.front().writing < 0 && at != beingWritten_.end()) beingWritten_.erase(at);
    if (script_.front().writing > 0 && at == beingWritten_.end()) beingWritten_.push_back(path);
  }
  events->beingWritten = beingWritten_;
  events->seenNanos = clock_->now;
  script_.pop_front();
  return true;
}
