#include "support/fake_watcher.h"

#include <utility>

void FakeWatcher::at(int64_t millis, std::vector<std::string> paths, bool rescan,
                     std::function<void()> before) {
  WatchEvents events;
  events.paths = std::move(paths);
  events.rescan = rescan;
  script_.push_back({millis * kMilli, events, std::move(before)});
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
  if (script_.empty() ||
      (timeoutMillis >= 0 && script_.front().nanos > clock_->now + timeoutMillis * kMilli)) {
    clock_->now += timeoutMillis * kMilli;
    return false;
  }
  if (script_.front().nanos > clock_->now) clock_->now = script_.front().nanos;
  if (script_.front().before) script_.front().before();
  *events = script_.front().events;
  events->seenNanos = clock_->now;
  script_.pop_front();
  return true;
}
