// POSIX implementation of file watching: inotify on Linux (a watch on each folder that holds
// something watched), and what polling needs (status, folder listing, the bytes' hash, a wait
// that a stop ends). Paths: every backslash becomes a slash.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_watch.h"
#include "platform/file_watch_internal.h"
#include "platform/stop_signal.h"

namespace {

std::string withSlashes(const std::string& path) {
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

// Seconds and nanoseconds become one count that can be compared directly: 2 s and 5 ns give
// 2000000005.
int64_t nanosOf(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// Waits for the stop pipe and, when `fd` is not -1, for `fd` to be readable, at most `millis`
// (without end when negative); true when `fd` is readable. EINTR ends the wait early, which the
// callers' loops take as a wait that found nothing.
bool pollFor(int fd, int64_t millis, bool* stop) {
  struct pollfd fds[2];
  nfds_t count = 0;
  // `fd` takes the first slot, since the result is read from fds[0]. With `fd` -1 that slot holds
  // the stop pipe, so the return line tests `fd` again.
  if (fd >= 0) {
    fds[count].fd = fd;
    fds[count].events = POLLIN;
    fds[count].revents = 0;
    ++count;
  }
  int wake = static_cast<int>(stopWakeHandle());
  if (wake >= 0) {
    fds[count].fd = wake;
    fds[count].events = POLLIN;
    fds[count].revents = 0;
    ++count;
  }
  // poll takes an int, so longer waits are cut to 1000000000 ms (about 11.5 days); the callers'
  // loops then wait for the rest.
  int timeout = millis < 0 ? -1 : millis > 1000000000 ? 1000000000 : static_cast<int>(millis);
  int ready = poll(fds, count, timeout);
  *stop = stopRequested();
  // An error or hang-up counts as readable too, so that the caller's read gets to meet it.
  return ready > 0 && fd >= 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

}  // namespace

char nativeSeparator() { return '/'; }

std::string absoluteNativePath(const std::string& path) {
  std::string native = withSlashes(path);
  // In the folder /home/x, "a\b" becomes "/home/x/a/b". If getcwd fails, the path stays relative.
  if (native.empty() || native[0] != '/') {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) native = std::string(buffer) + "/" + native;
  }
  return cleanPath(native, '/');
}

// Names are compared byte for byte: "A" and "a" are two entries.
std::string nameKey(const std::string& name) { return name; }

// Unlike absoluteNativePath, this puts no working folder in front of a relative path.
std::string watchKey(const std::string& path) { return cleanPath(withSlashes(path), '/'); }

ProbedPath probePath(const std::string& native) {
  ProbedPath probed;
  struct stat st;
  // stat follows links, so size, times and identity are those of the target, and a link that leads
  // nowhere counts as not existing.
  if (stat(native.c_str(), &st) != 0) return probed;
  probed.exists = true;
  probed.folder = S_ISDIR(st.st_mode);
  probed.size = static_cast<int64_t>(st.st_size);
  probed.modified = nanosOf(st.st_mtim);
  probed.changed = nanosOf(st.st_ctim);
  probed.device = static_cast<uint64_t>(st.st_dev);
  probed.index = static_cast<uint64_t>(st.st_ino);
  return probed;
}

// The hash is carried from block to block, so the sizes read returns don't affect it. An empty
// file succeeds with the starting value; on failure `*hash` is left untouched.
bool hashFileBytes(const std::string& native, uint64_t* hash) {
  int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint64_t h = 1469598103934665603ULL;  // FNV-1a
  unsigned char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      h = (h ^ buffer[i]) * 1099511628211ULL;
    }
  }
  close(fd);
  *hash = h;
  return true;
}

// Wall-clock time, to be compared with the file times of probePath; steadyNanos, used for the
// deadlines here, has no such relation to them.
int64_t fileClockNanos() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return nanosOf(now);
}

bool waitForStop(int64_t millis) {
  int64_t deadline = steadyNanos() + millis * 1000000LL;
  for (;;) {
    bool stop = false;
    // Rounded up to whole milliseconds: 1500000 ns left gives 2. Rounded down, the last fraction
    // would become a wait of 0 and the loop would spin until the deadline.
    int64_t left = (deadline - steadyNanos() + 999999) / 1000000;
    if (left < 0) left = 0;
    pollFor(-1, left, &stop);
    if (stop) return true;
    if (steadyNanos() >= deadline) return false;
  }
}

#ifdef __linux__

namespace {

// Every change to an entry, and the folder's own end.
const uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                               IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                               IN_ONLYDIR | IN_EXCL_UNLINK;

const char kWatchesRanOut[] =
    "the system's inotify watches ran out (raise the limit fs.inotify.max_user_watches, in "
    "/proc/sys/fs/inotify/max_user_watches)";

// Owns the inotify descriptor. Kernel events carry only a watch id and an entry name; `placement_`
// turns them into watched paths, which wait() gathers and hands out.
class InotifyWatcher : public PlacedFolderWatcher {
 public:
  InotifyWatcher(int fd, int limit) : PlacedFolderWatcher(kWatchesRanOut), fd_(fd), limit_(limit) {}
  ~InotifyWatcher() override { close(fd_); }

  bool wait(int64_t timeoutMillis, WatchEvents* events) override {
    int64_t deadline = timeoutMillis < 0 ? 0 : steadyNanos() + timeoutMillis * 1000000LL;
    std::set<std::string> paths;
    bool rescan = false;
    bool stop = stopRequested();
    while (!stop && !exhausted_) {
      int64_t left = -1;
      if (timeoutMillis >= 0) {
        left = (deadline - steadyNanos() + 999999) / 1000000;
        if (left < 0) left = 0;
      }
      if (pollFor(fd_, left, &stop)) {
        readEvents(&paths, &rescan);
        // Events may concern entries nobody watches; then nothing was gathered and the wait goes
        // on with the time left.
        if (!paths.empty() || rescan) break;
      }
      // Tested after the poll, so a timeout of 0 still takes one look at what has come.
      if (timeoutMillis >= 0 && steadyNanos() >= deadline) break;
    }
    // The set has merged repeated events: ten writes to one file give one path.
    events->paths.assign(paths.begin(), paths.end());
    events->rescan = rescan;
    events->stop = stop;
    events->seenNanos = steadyNanos();
    events->beingWritten.assign(beingWritten_.begin(), beingWritten_.end());
    return !paths.empty() || rescan || stop;
  }

  std::string method() const override { return "inotify"; }

 private:
  Added addFolderWatch(const std::string& native, int* id) override {
    // A limit of 0 or less sets no bound here. With a limit of 2, a third watch is refused before
    // the kernel is asked.
    if (limit_ > 0 && placement_.systemWatchCount() >= static_cast<size_t>(limit_)) {
      return Added::Exhausted;
    }
    int wd = inotify_add_watch(fd_, native.c_str(), kFolderEvents);
    if (wd >= 0) {
      *id = wd;
      return Added::Yes;
    }
    if (errno == ENOSPC || errno == ENOMEM) return Added::Exhausted;
    return Added::Missing;  // not there, not a folder, or not ours to read
  }

  // The kernel answers a removal with IN_IGNORED, so watchLost is also handed ids that were
  // removed on purpose.
  void removeFolderWatch(int id) override { inotify_rm_watch(fd_, id); }

  // Reads what has come, without waiting.
  void readEvents(std::set<std::string>* paths, bool* rescan) {
    alignas(struct inotify_event) char buffer[65536];
    for (;;) {
      ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      // The descriptor doesn't block, so an emptied queue ends the loop here with EAGAIN.
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        const struct inotify_event* event =
            reinterpret_cast<const struct inotify_event*>(buffer + at);
        // `len` counts the name with its zero padding, so the step lands on the next event: a
        // 16-byte header and "a.txt" padded to 16 make 32.
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        bool ok = true;
        // The kernel's queue was full and events were dropped, so the paths gathered can't be
        // complete.
        if (event->mask & IN_Q_OVERFLOW) {
          *rescan = true;
        } else if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
          ok = placement_.watchLost(event->wd, paths);
        } else if (event->len > 0) {
          // Kept apart from `paths`, so that noteWriting applies this event's mask only to the
          // paths this event names.
          std::set<std::string> named;
          ok = placement_.entryChanged(event->wd, event->name, &named);
          noteWriting(event->mask, named);
          paths->insert(named.begin(), named.end());
        }
        if (!ok) {
          // Ends the loop in wait() as well; paths gathered before this are still reported.
          exhausted_ = true;
          return;
        }
      }
    }
  }

  // A file written to is being written until it is closed (or goes): a save under way.
  void noteWriting(uint32_t mask, const std::set<std::string>& named) {
    for (const std::string& path : named) {
      if (mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM)) {
        beingWritten_.erase(path);
      } else if (mask & IN_MODIFY) {
        beingWritten_.insert(path);
      }
    }
  }

  int fd_;
  int limit_;
  // Lives across calls of wait(), so a save that spans several of them is reported in each until
  // the file is closed.
  std::set<std::string> beingWritten_;
};

}  // namespace

std::unique_ptr<NativeWatcher> newNativeWatcher(const WatchOptions& options, std::string* why) {
  // IN_NONBLOCK is needed by readEvents, which reads until nothing is left and would otherwise
  // hang on its last read.
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    if (errno == EMFILE) {
      *why =
          "the system's inotify instances ran out (raise the limit fs.inotify.max_user_instances, "
          "in /proc/sys/fs/inotify/max_user_instances)";
    } else {
      *why = std::string("inotify could not start (") + strerror(errno) + ")";
    }
    return nullptr;
  }
  return std::unique_ptr<NativeWatcher>(new InotifyWatcher(fd, options.nativeWatchLimit));
}

#else

std::unique_ptr<NativeWatcher> newNativeWatcher(const WatchOptions&, std::string* why) {
  *why = "this system has no inotify";
  return nullptr;
}

#endif
