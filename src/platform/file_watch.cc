// The watcher that newFileWatcher makes: the system's own, which hands its work to a polling
// watcher, and says so, once the system's watches run out.
#include "platform/file_watch.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "platform/file_watch_internal.h"

namespace {

class FallingBackWatcher : public FileWatcher {
 public:
  FallingBackWatcher(const WatchOptions& options, std::unique_ptr<NativeWatcher> native,
                     std::string notice)
      : options_(options), native_(std::move(native)), notice_(std::move(notice)) {
    if (!native_) polling_ = newPollingWatcher(options_);
  }

  void watch(const WatchList& list) override {
    list_ = list;
    std::string why;
    if (native_ && !native_->tryWatch(list, &why)) fallBack(why);
    if (polling_) polling_->watch(list);
  }

  bool wait(int64_t timeoutMillis, WatchEvents* events) override {
    if (notice_.empty() && !rescan_) {
      FileWatcher* current = native_ ? static_cast<FileWatcher*>(native_.get()) : polling_.get();
      bool came = current->wait(timeoutMillis, events);
      std::string why;
      if (native_ && native_->broken(&why)) {
        fallBack(why);
        polling_->watch(list_);
      }
      if (notice_.empty() && !rescan_) return came;
    }
    // What the switch to polling, or a failed start, has to say comes before anything else.
    events->notice = std::move(notice_);
    events->rescan = events->rescan || rescan_;
    notice_.clear();
    rescan_ = false;
    if (events->seenNanos == 0) events->seenNanos = steadyNanos();
    return true;
  }

  std::string method() const override { return native_ ? native_->method() : polling_->method(); }

 private:
  // Events between the last the system gave and the first status that polling takes may be
  // lost: so everything watched is to be examined again.
  void fallBack(const std::string& why) {
    native_.reset();
    polling_ = newPollingWatcher(options_);
    notice_ = why + "; watching by " + polling_->method() + " instead";
    rescan_ = true;
  }

  WatchOptions options_;
  std::unique_ptr<NativeWatcher> native_;
  std::unique_ptr<FileWatcher> polling_;
  WatchList list_;
  std::string notice_;
  bool rescan_ = false;
};

}  // namespace

std::unique_ptr<FileWatcher> newFileWatcher(const WatchOptions& options) {
  if (options.forcePolling) {
    return std::unique_ptr<FileWatcher>(new FallingBackWatcher(options, nullptr, ""));
  }
  std::string why;
  std::unique_ptr<NativeWatcher> native = newNativeWatcher(options, &why);
  std::string notice;
  if (!native) {
    notice = why + "; watching by " + newPollingWatcher(options)->method() + " instead";
  }
  return std::unique_ptr<FileWatcher>(new FallingBackWatcher(options, std::move(native), notice));
}

int64_t steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
