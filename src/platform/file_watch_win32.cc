// Windows implementation of file watching: ReadDirectoryChangesW on each folder that holds
// something watched (its completions come as calls in the waiting thread, during an alertable
// wait), and what polling needs. Names compare without regard to letter case, as Windows's do.
// Wine tells of no folder made in a watched folder, so a missing folder is also looked for at
// the polling interval.
#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_time_win32.h"
#include "platform/file_watch.h"
#include "platform/file_watch_internal.h"
#include "platform/stop_signal.h"
#include "platform/wide_text_win32.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

DWORD waitMillis(int64_t millis) {
  if (millis < 0) return INFINITE;
  // INFINITE is itself the largest DWORD, so a finite wait that long is cut to one less; otherwise
  // it would never end.
  return millis >= static_cast<int64_t>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(millis);
}

// Waits at most `millis` (without end when negative) for the stop event, running completion
// routines that come; returns what WaitForSingleObjectEx returns.
DWORD alertableWait(int64_t millis) {
  HANDLE stop = reinterpret_cast<HANDLE>(stopWakeHandle());
  if (stop) return WaitForSingleObjectEx(stop, waitMillis(millis), TRUE);
  // SleepEx returns 0 when the time is up, and 0 is also WAIT_OBJECT_0; passed on as it is, a
  // timeout would look like a stop.
  return SleepEx(waitMillis(millis), TRUE) == WAIT_IO_COMPLETION ? WAIT_IO_COMPLETION
                                                                 : WAIT_TIMEOUT;
}

std::string utf8Of(const wchar_t* text, size_t length) {
  // The text in a change record has no terminating NUL, so the length has to be given.
  std::wstring wide(text, length);
  return wideToUtf8(wide.c_str());
}

}  // namespace

char nativeSeparator() { return '\\'; }

// Relative paths are resolved against the working folder. If the system cannot do it, the path
// comes back cleaned but possibly still relative.
std::string absoluteNativePath(const std::string& path) {
  std::wstring wide;
  if (!utf8ToWide(path, &wide) || wide.empty()) return cleanPath(path, '\\');
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return cleanPath(path, '\\');
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
  // The first call counts the terminating NUL and the second does not: "C:\a" gives 5, then 4. A
  // second result that is not smaller means the path grew in between, as when the working folder
  // changed, and the buffer holds nothing usable.
  if (length == 0 || length >= full.size()) return cleanPath(path, '\\');
  full.resize(length);
  return cleanPath(wideToUtf8(full.c_str()), '\\');
}

// For comparing only: the result is in upper case, so "Notes.txt" and "NOTES.TXT" share a key. A
// name that cannot be converted is its own key, letter case included.
std::string nameKey(const std::string& name) {
  std::wstring wide;
  if (!utf8ToWide(name, &wide) || wide.empty()) return name;
  CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
  return wideToUtf8(wide.c_str());
}

// Does not make the path absolute: "a/./b" and "A\b" agree on "A\B", but a relative and an
// absolute path to the same file differ.
std::string watchKey(const std::string& path) { return nameKey(cleanPath(path, '\\')); }

ProbedPath probePath(const std::string& native) {
  ProbedPath probed;
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!widePath(native, &wide) ||
      !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    // Any failure ends here, a refused access as well as an absent file, with the result left at
    // its defaults.
    return probed;
  }
  probed.exists = true;
  probed.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  probed.size =
      static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  probed.modified = unixNanos(data.ftLastWriteTime);
  // Here `changed` holds the creation time and `index` the attribute bits, so neither can be read
  // as its name suggests.
  probed.changed = unixNanos(data.ftCreationTime);
  probed.index = data.dwFileAttributes;
  return probed;
}

// `hash` is written only when the file was read to its end; on false it keeps its old value.
bool hashFileBytes(const std::string& native, uint64_t* hash) {
  std::wstring wide;
  if (!widePath(native, &wide)) return false;
  // Sharing all three rights lets other programs write, rename or delete the file while it is
  // being read.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  uint64_t h = 1469598103934665603ULL;  // FNV-1a
  std::vector<unsigned char> buffer(65536);
  DWORD got = 0;
  bool ok = true;
  // A read that succeeds with 0 bytes is the end of the file and leaves `ok` true; a failed read
  // ends the loop with `ok` false.
  while (
      (ok = ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) != 0) &&
      got > 0) {
    for (DWORD i = 0; i < got; ++i) h = (h ^ buffer[i]) * 1099511628211ULL;
  }
  CloseHandle(file);
  if (ok) *hash = h;
  return ok;
}

// The same clock and unit as the times from probePath, so the two can be compared.
int64_t fileClockNanos() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return unixNanos(now);
}

bool waitForStop(int64_t millis) {
  int64_t deadline = steadyNanos() + millis * 1000000LL;
  // An alertable wait also returns when a completion routine ran, so the rest of the time is
  // worked out again each round.
  for (;;) {
    // Rounded up: 1,500,000 ns left become 2 ms. Rounded down, the last part of a millisecond
    // would be spent spinning in waits of 0 ms.
    int64_t left = (deadline - steadyNanos() + 999999) / 1000000;
    if (alertableWait(left < 0 ? 0 : left) == WAIT_OBJECT_0 || stopRequested()) return true;
    if (steadyNanos() >= deadline) return false;
  }
}

namespace {

const DWORD kFolderChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                             FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                             FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

// What a request holds while the system may still write into it: until its completion routine
// has run, even after the request was cancelled.
struct Request {
  HANDLE folder = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped;
  std::vector<DWORD> buffer = std::vector<DWORD>(16384);  // 64 KiB, DWORD-aligned
  std::string native;
  int id = 0;
  // Set by a successful startReading and cleared by onCompleted. While it is true the request must
  // not be freed, as the system still holds pointers to `overlapped` and `buffer`.
  bool inFlight = false;
  bool completed = false;
  DWORD error = 0;
  DWORD bytes = 0;
};

const char kWatchesRanOut[] =
    "the system's folder watches ran out (ReadDirectoryChangesW found no resources for another "
    "folder; fewer watched folders, or more memory, would do)";

// Supplies the system side of the folder placement: the placement asks for watches through
// addFolderWatch and removeFolderWatch, and wait() feeds it the completed reads. Completion
// routines run only in an alertable wait of the thread that started the read, so the same thread
// has to start, wait and destroy; that is also why the requests need no lock.
class DirectoryWatcher : public PlacedFolderWatcher {
 public:
  DirectoryWatcher(int limit, int pollMillis)
      : PlacedFolderWatcher(kWatchesRanOut),
        limit_(limit),
        pollMillis_(pollMillis < 1 ? 1 : pollMillis) {}

  ~DirectoryWatcher() override {
    for (auto& request : requests_) retire(std::move(request.second));
    requests_.clear();
    // The cancelled requests' routines run in an alertable wait of this thread.
    for (int i = 0; i < 200 && anyInFlight(); ++i) SleepEx(10, TRUE);
  }

  bool wait(int64_t timeoutMillis, WatchEvents* events) override {
    int64_t deadline = timeoutMillis < 0 ? 0 : steadyNanos() + timeoutMillis * 1000000LL;
    std::set<std::string> paths;
    bool rescan = false;
    bool stop = false;
    for (;;) {
      // Comes before the checks, so completions that ran during the last wait, or an earlier one,
      // are turned into paths before the loop decides to end.
      takeCompletions(&paths, &rescan);
      stop = stopRequested();
      if (stop || exhausted_ || !paths.empty() || rescan) break;
      int64_t left = -1;
      if (timeoutMillis >= 0) {
        left = (deadline - steadyNanos() + 999999) / 1000000;
        if (left <= 0) break;
      }
      bool missing = placement_.anyMissing();
      // With a folder missing, no wait is longer than the polling interval: without a timeout and
      // with pollMillis_ at 500, `left` goes from -1 to 500.
      if (missing && (left < 0 || left > pollMillis_)) left = pollMillis_;
      DWORD woken = alertableWait(left);
      if (woken == WAIT_OBJECT_0) stop = true;
      // Only a wait that ran its full time leads to a retry; after a completion the loop first
      // looks at what came.
      if (woken == WAIT_TIMEOUT && missing && !placement_.retryMissing(&paths)) exhausted_ = true;
    }
    events->paths.assign(paths.begin(), paths.end());
    events->rescan = rescan;
    events->stop = stop || stopRequested();
    events->seenNanos = steadyNanos();
    return !paths.empty() || rescan || events->stop;
  }

  std::string method() const override { return "ReadDirectoryChangesW"; }

 private:
  // Only takes notes. The work is left to takeCompletions, outside the system's call, where
  // requests can be started and removed.
  static VOID CALLBACK onCompleted(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
    Request* request = static_cast<Request*>(overlapped->hEvent);  // free for the caller's use
    request->inFlight = false;
    request->completed = true;
    request->error = error;
    request->bytes = bytes;
  }

  bool startReading(Request* request) {
    memset(&request->overlapped, 0, sizeof request->overlapped);
    // A read with a completion routine leaves hEvent unused by the system, so it carries the way
    // back to the request.
    request->overlapped.hEvent = request;
    request->completed = false;
    // FALSE leaves subfolders out, as the placement asks for a separate watch on each folder it
    // needs. One call gives one completion, so the read has to be started again after each.
    request->inFlight =
        ReadDirectoryChangesW(request->folder, request->buffer.data(),
                              static_cast<DWORD>(request->buffer.size() * sizeof(DWORD)), FALSE,
                              kFolderChanges, nullptr, &request->overlapped, onCompleted) != 0;
    return request->inFlight;
  }

  Added addFolderWatch(const std::string& native, int* id) override {
    // A limit of 0 or less sets no bound here. Retired requests that are still in flight do not
    // count.
    if (limit_ > 0 && requests_.size() >= static_cast<size_t>(limit_)) return Added::Exhausted;
    std::wstring wide;
    if (!widePath(native, &wide)) return Added::Missing;
    std::unique_ptr<Request> request(new Request);
    request->native = native;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and sharing deletion lets
    // others rename or remove it while it is watched.
    request->folder = CreateFileW(
        wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (request->folder == INVALID_HANDLE_VALUE) return addFailed();
    if (!startReading(request.get())) {  // such as a file, which opens as well
      DWORD error = GetLastError();
      CloseHandle(request->folder);
      // CloseHandle may change the last error, which addFailed reads to tell a lack of resources
      // from a missing folder.
      SetLastError(error);
      return addFailed();
    }
    // Ids count up and are not used again, so a late use of a removed id finds nothing instead of
    // another folder.
    request->id = *id = nextId_++;
    requests_[request->id] = std::move(request);
    return Added::Yes;
  }

  static Added addFailed() {
    DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ||
        error == ERROR_NO_SYSTEM_RESOURCES || error == ERROR_TOO_MANY_OPEN_FILES) {
      return Added::Exhausted;
    }
    return Added::Missing;
  }

  void removeFolderWatch(int id) override {
    auto found = requests_.find(id);
    if (found == requests_.end()) return;
    retire(std::move(found->second));
    requests_.erase(found);
  }

  // Cancelling does not finish a read at once: its routine still has to run. Until then the
  // request is kept in retired_, and anyInFlight frees it afterwards.
  void retire(std::unique_ptr<Request> request) {
    if (request->inFlight) CancelIoEx(request->folder, &request->overlapped);
    CloseHandle(request->folder);
    request->folder = INVALID_HANDLE_VALUE;
    if (request->inFlight) retired_.push_back(std::move(request));
  }

  bool anyInFlight() {
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                  [](const std::unique_ptr<Request>& r) { return !r->inFlight; }),
                   retired_.end());
    return !retired_.empty();
  }

  // Turns the completed requests into reported paths, and asks again.
  void takeCompletions(std::set<std::string>* paths, bool* rescan) {
    anyInFlight();
    // Ids are gathered first, because handling one completion can add and remove entries of
    // requests_.
    std::vector<int> done;
    for (auto& request : requests_) {
      if (request.second->completed) done.push_back(request.first);
    }
    for (int id : done) {
      auto found = requests_.find(id);
      if (found == requests_.end()) continue;  // gone with an earlier one
      Request* request = found->second.get();
      request->completed = false;
      // A success with 0 bytes also means that the changes did not fit the buffer. Which names
      // changed is then unknown, so a rescan is asked for in their place.
      bool overflowed = request->error == ERROR_NOTIFY_ENUM_DIR ||
                        (request->error == ERROR_SUCCESS && request->bytes == 0);
      if (request->error != ERROR_SUCCESS && !overflowed) {
        lose(id, paths);  // the folder was removed, or can no longer be read
        continue;
      }
      if (overflowed) *rescan = true;
      // Must come before startReading, which hands the same buffer back to the system.
      std::vector<std::string> names = namesIn(*request);
      if (!startReading(request)) {
        lose(id, paths);
        continue;
      }
      for (const std::string& name : names) {
        // May remove this very watch, when the placement moves on to a folder below; the remaining
        // names then meet an unknown id and do nothing. `request` must not be used after this.
        if (!placement_.entryChanged(id, name, paths)) {
          exhausted_ = true;
          return;
        }
      }
    }
  }

  void lose(int id, std::set<std::string>* paths) {
    if (!placement_.watchLost(id, paths)) exhausted_ = true;
  }

  // The names in a completed request's buffer; a short (8.3) name also as its long one.
  std::vector<std::string> namesIn(const Request& request) {
    std::vector<std::string> names;
    if (request.bytes == 0) return names;
    const char* at = reinterpret_cast<const char*>(request.buffer.data());
    const char* end = at + request.bytes;
    while (at + sizeof(FILE_NOTIFY_INFORMATION) <= end) {
      const FILE_NOTIFY_INFORMATION* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
      size_t length = info->FileNameLength / sizeof(wchar_t);
      names.push_back(utf8Of(info->FileName, length));
      // A "~" is only a hint that the name is a short one, such as "PROGRA~1"; longNameOf settles
      // it, and an ordinary name with "~" comes back the same and is not added twice.
      if (std::wstring(info->FileName, length).find(L'~') != std::wstring::npos) {
        std::string longName = longNameOf(request.native, names.back());
        if (!longName.empty() && longName != names.back()) names.push_back(longName);
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
    return names;
  }

  static std::string longNameOf(const std::string& folder, const std::string& name) {
    std::wstring wide;
    if (!widePath(folder + "\\" + name, &wide)) return std::string();
    wchar_t buffer[MAX_PATH * 2];
    // Works only while the entry exists. For a deleted file the result is empty, and just the name
    // from the record is reported.
    DWORD length = GetLongPathNameW(wide.c_str(), buffer, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2) return std::string();
    std::string full = wideToUtf8(buffer);
    size_t slash = full.find_last_of('\\');
    return slash == std::string::npos ? full : full.substr(slash + 1);
  }

  int limit_;
  int pollMillis_;
  std::map<int, std::unique_ptr<Request>> requests_;
  std::vector<std::unique_ptr<Request>> retired_;
  int nextId_ = 1;
};

}  // namespace

std::unique_ptr<NativeWatcher> newNativeWatcher(const WatchOptions& options, std::string*) {
  return std::unique_ptr<NativeWatcher>(
      new DirectoryWatcher(options.nativeWatchLimit, options.pollMillis));
}
