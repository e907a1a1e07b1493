#include "file_watch_scenarios.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "platform/stop_signal.h"

namespace fs = std::filesystem;

namespace {

// The longest a scenario waits for an event that must come: a bound for a slow machine, never
// the thing measured.
const int64_t kBoundMillis = 15000;

fs::path pathOf(const std::string& utf8) { return fs::u8path(utf8); }

// A fresh folder of the scenario's own, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
#ifndef _WIN32
    std::string pattern = (fs::temp_directory_path() / "velmora-watch-XXXXXX").string();
    if (mkdtemp(&pattern[0])) path_ = pattern;
#else
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      fs::path candidate =
          fs::temp_directory_path() / ("velmora-watch-" + std::to_string(random()));
      std::error_code error;
      if (fs::create_directory(candidate, error)) path_ = candidate.u8string();
    }
#endif
  }
  ~TempFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(pathOf(path_), error);
  }
  bool made() const { return !path_.empty(); }
  /// The path of `name` in the folder, with the system's separator.
  std::string operator/(const std::string& name) const {
    return (pathOf(path_) / pathOf(name)).make_preferred().u8string();
  }

 private:
  std::string path_;
};

std::string in(const std::string& folder, const std::string& name) {
  return (pathOf(folder) / pathOf(name)).u8string();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(pathOf(path), std::ios::binary | std::ios::trunc) << text;
}

void appendFile(const std::string& path, const std::string& text) {
  std::ofstream(pathOf(path), std::ios::binary | std::ios::app) << text;
}

struct Seen {
  std::set<std::string> keys;
  bool rescan = false;
  std::vector<std::string> notices;
  bool has(const std::string& path) const { return keys.count(watchKey(path)) != 0; }
};

std::string listed(const Seen& seen) {
  std::string text;
  for (const std::string& key : seen.keys) text += (text.empty() ? "" : ", ") + key;
  return "[" + text + "]";
}

// Waits until every path in `expected` has been reported. Returns "" or what is missing.
std::string waitFor(FileWatcher& watcher, const std::vector<std::string>& expected, Seen* seen) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMillis);
  for (;;) {
    bool all = true;
    for (const std::string& path : expected) all = all && seen->has(path);
    if (all) return "";
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    WatchEvents events;
    watcher.wait(left, &events);
    for (const std::string& path : events.paths) seen->keys.insert(watchKey(path));
    seen->rescan = seen->rescan || events.rescan;
    if (!events.notice.empty()) seen->notices.push_back(events.notice);
    if (events.stop) return "a stop came instead of a change";
  }
  std::string missing;
  for (const std::string& path : expected) {
    if (!seen->has(path)) missing += (missing.empty() ? "" : ", ") + path;
  }
  return "no event for " + missing + " within " + std::to_string(kBoundMillis / 1000) + " s (" +
         watcher.method() + "; seen " + listed(*seen) + ")";
}

#define STEP(expression)                    \
  do {                                      \
    std::string failure_ = (expression);    \
    if (!failure_.empty()) return failure_; \
  } while (false)

#define CHECK(condition, message)       \
  do {                                  \
    if (!(condition)) return (message); \
  } while (false)

#define FOLDER(name) \
  TempFolder name;   \
  CHECK(name.made(), "no temporary folder could be made")

std::unique_ptr<FileWatcher> watching(const WatchOptions& options, const WatchList& list) {
  std::unique_ptr<FileWatcher> watcher = newFileWatcher(options);
  watcher->watch(list);
  return watcher;
}

std::string editInPlace(const WatchOptions& options) {
  FOLDER(root);
  std::string page = root / "page.txt";
  writeFile(page, "first");
  auto watcher = watching(options, {{page}, {}});
  appendFile(page, " and more");
  Seen seen;
  return waitFor(*watcher, {page}, &seen);
}

// An editor's save: the new text goes to a temporary file that then takes the file's place.
std::string renameOverSave(const WatchOptions& options) {
  FOLDER(root);
  std::string page = root / "page.txt";
  std::string temporary = root / ".page.txt.tmp";
  writeFile(page, "first");
  auto watcher = watching(options, {{page}, {}});
  writeFile(temporary, "second");
  fs::rename(pathOf(temporary), pathOf(page));
  Seen seen;
  STEP(waitFor(*watcher, {page}, &seen));
  CHECK(!seen.has(temporary), "the temporary file, which is not watched, was reported");
  // The file that took the place is watched as the old one was.
  appendFile(page, " and more");
  Seen again;
  return waitFor(*watcher, {page}, &again);
}

std::string newFileInWatchedFolder(const WatchOptions& options) {
  FOLDER(root);
  std::string content = root / "content";
  fs::create_directory(pathOf(content));
  writeFile(in(content, "old.txt"), "old");
  auto watcher = watching(options, {{}, {content}});
  writeFile(in(content, "new.txt"), "new");
  fs::remove(pathOf(in(content, "old.txt")));
  Seen seen;
  return waitFor(*watcher, {in(content, "new.txt"), in(content, "old.txt")}, &seen);
}

std::string removedFile(const WatchOptions& options) {
  FOLDER(root);
  std::string page = root / "page.txt";
  writeFile(page, "first");
  auto watcher = watching(options, {{page}, {}});
  fs::remove(pathOf(page));
  Seen seen;
  STEP(waitFor(*watcher, {page}, &seen));
  writeFile(page, "back");
  Seen again;
  return waitFor(*watcher, {page}, &again);
}

// On Windows the name of a removed folder can stay taken while a handle to it is open, as the
// watcher's own is until it has seen the removal: the watcher is let see it, a while at most.
std::string makeFolderAgain(FileWatcher& watcher, const std::string& folder) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    std::error_code error;
    if (fs::create_directory(pathOf(folder), error) || fs::is_directory(pathOf(folder), error)) {
      return "";
    }
    WatchEvents events;
    watcher.wait(50, &events);
  }
  return "the removed folder could not be made again";
}

std::string removedFolderMadeAgain(const WatchOptions& options) {
  FOLDER(root);
  std::string folder = root / "content";
  std::string page = in(folder, "page.txt");
  std::string later = in(folder, "later.txt");
  fs::create_directory(pathOf(folder));
  writeFile(page, "first");
  auto watcher = watching(options, {{page, later}, {folder}});
  fs::remove_all(pathOf(folder));
  Seen seen;
  STEP(waitFor(*watcher, {page}, &seen));
  STEP(makeFolderAgain(*watcher, folder));
  writeFile(page, "again");
  Seen again;
  STEP(waitFor(*watcher, {page}, &again));
  // The new folder is watched: a file made in it now is seen.
  writeFile(later, "later");
  Seen last;
  return waitFor(*watcher, {later}, &last);
}

std::string folderMissingAtFirst(const WatchOptions& options) {
  FOLDER(root);
  std::string deep = root / "a";
  deep = in(in(deep, "b"), "c");
  std::string page = in(deep, "page.txt");
  auto watcher = watching(options, {{page}, {}});
  fs::create_directories(pathOf(deep));
  writeFile(page, "made");
  Seen seen;
  STEP(waitFor(*watcher, {page}, &seen));
  appendFile(page, " and more");
  Seen again;
  return waitFor(*watcher, {page}, &again);
}

// Events are read in order, so once the watched file's change has come, the other one's would
// have come before it.
std::string otherFilesSayNothing(const WatchOptions& options) {
  FOLDER(root);
  std::string page = root / "page.txt";
  std::string other = root / "other.html";
  writeFile(page, "first");
  auto watcher = watching(options, {{page}, {}});
  writeFile(other, "not watched");
  appendFile(page, " and more");
  Seen seen;
  STEP(waitFor(*watcher, {page}, &seen));
  CHECK(!seen.has(other), "a file that is not watched was reported: " + listed(seen));
  return "";
}

std::string watchingAnewKeepsWhatCame(const WatchOptions& options) {
  FOLDER(root);
  std::string page = root / "page.txt";
  std::string other = root / "other.txt";
  writeFile(page, "first");
  writeFile(other, "other");
  auto watcher = watching(options, {{page}, {}});
  appendFile(page, " and more");  // before the watch list changes, seen after
  watcher->watch({{page, other}, {}});
  Seen seen;
  return waitFor(*watcher, {page}, &seen);
}

std::string namesBeyondAscii(const WatchOptions& options) {
  FOLDER(root);
  std::string page = root / "\xc3\xa9t\xc3\xa9-\xe9\x96\xa2.txt";
  writeFile(page, "first");
  std::string content = root / "\xe5\x86\x85\xe5\xae\xb9";
  fs::create_directory(pathOf(content));
  auto watcher = watching(options, {{page}, {content}});
  appendFile(page, " and more");
  writeFile(in(content, "\xc3\xbc.txt"), "new");
  Seen seen;
  return waitFor(*watcher, {page, in(content, "\xc3\xbc.txt")}, &seen);
}

std::string watchesRunOut(const WatchOptions& options) {
  FOLDER(root);
  WatchOptions limited = options;
  limited.nativeWatchLimit = 1;
  std::vector<std::string> pages;
  for (const char* name : {"one", "two", "three"}) {
    fs::create_directory(pathOf(root / name));
    pages.push_back(in(root / name, "page.txt"));
    writeFile(pages.back(), "first");
  }
  auto watcher = watching(limited, {pages, {}});
  WatchEvents events;
  CHECK(watcher->wait(0, &events), "running out of watches was not told at once");
  CHECK(events.rescan, "running out of watches asked for no rescan");
  CHECK(events.notice.find("ran out") != std::string::npos &&
            events.notice.find("polling") != std::string::npos,
        "the notice does not say what happened: " + events.notice);
#ifdef __linux__
  CHECK(events.notice.find("max_user_watches") != std::string::npos,
        "the notice names no limit to raise: " + events.notice);
#endif
  CHECK(watcher->method().find("polling") != std::string::npos,
        "it does not poll: " + watcher->method());
  appendFile(pages[2], " and more");
  Seen seen;
  return waitFor(*watcher, {pages[2]}, &seen);
}

// More changes at once than the system keeps: the events it drops must cost a rescan, or else
// every change must come. On Linux the count is past inotify's queue, so a rescan must come.
std::string manyChangesAtOnce(const WatchOptions& options) {
  FOLDER(root);
  std::string content = root / "content";
  fs::create_directory(pathOf(content));
  size_t count = 2000;  // 64 KiB of ReadDirectoryChangesW's events a few times over
  bool mustRescan = false;
#ifdef __linux__
  std::ifstream queued("/proc/sys/fs/inotify/max_queued_events");
  size_t limit = 0;
  if (queued >> limit && limit < 100000) {
    count = limit / 2 + 1000;  // two events a file (made, written)
    mustRescan = !options.forcePolling;
  }
#endif
  auto watcher = watching(options, {{}, {content}});
  std::vector<std::string> made;
  for (size_t i = 0; i < count; ++i) {
    made.push_back(in(content, "page-with-a-long-name-to-fill-the-buffer-" + std::to_string(i)));
    writeFile(made.back(), "");
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMillis);
  Seen seen;
  while (!seen.rescan && std::chrono::steady_clock::now() < deadline) {
    size_t missing = 0;
    for (const std::string& path : made) missing += seen.has(path) ? 0u : 1u;
    if (missing == 0) break;
    WatchEvents events;
    watcher->wait(200, &events);
    for (const std::string& path : events.paths) seen.keys.insert(watchKey(path));
    seen.rescan = seen.rescan || events.rescan;
  }
  if (seen.rescan) return "";
  CHECK(!mustRescan, "inotify's queue overflowed, and no rescan was asked for");
  for (const std::string& path : made) {
    CHECK(seen.has(path), "neither a rescan nor every change came: " + path + " is missing");
  }
  return "";
}

// The watches run out only when a folder made again is to be watched anew: the watcher polls
// from then on, and asks for a rescan.
std::string watchesRunOutLater(const WatchOptions& options) {
  FOLDER(root);
  WatchOptions limited = options;
  limited.nativeWatchLimit = 2;
  std::string one = root / "one";
  std::string two = root / "two";
  fs::create_directory(pathOf(one));
  fs::create_directory(pathOf(two));
  std::string page = in(one, "page.txt");
  writeFile(page, "first");
  writeFile(in(two, "page.txt"), "first");
  auto watcher = watching(limited, {{page, in(two, "page.txt")}, {}});
  fs::remove_all(pathOf(one));  // its watch ends; the root's takes its place
  Seen seen;
  STEP(waitFor(*watcher, {page}, &seen));
  STEP(makeFolderAgain(*watcher, one));  // a third watch is wanted
  writeFile(page, "again");
  Seen again;
  STEP(waitFor(*watcher, {page}, &again));
#ifdef _WIN32
  if (watcher->method().find("polling") == std::string::npos) {
    return "skip: the watch of the removed folder did not end, it watches the folder made "
           "again (as under Wine)";
  }
#endif
  // The switch may come with the change or before it.
  CHECK(watcher->method().find("polling") != std::string::npos,
        "it does not poll: " + watcher->method());
  CHECK(!seen.notices.empty() || !again.notices.empty(), "the switch to polling was not told");
  CHECK(seen.rescan || again.rescan, "the switch to polling asked for no rescan");
  appendFile(page, " and more");
  Seen last;
  return waitFor(*watcher, {page}, &last);
}

std::string watchesRunOutOnALongerList(const WatchOptions& options) {
  FOLDER(root);
  WatchOptions limited = options;
  limited.nativeWatchLimit = 2;
  std::vector<std::string> pages;
  for (const char* name : {"one", "two", "three"}) {
    fs::create_directory(pathOf(root / name));
    pages.push_back(in(root / name, "page.txt"));
    writeFile(pages.back(), "first");
  }
  auto watcher = watching(limited, {{pages[0]}, {}});
  appendFile(pages[0], " and more");  // before the switch: the rescan stands for it
  watcher->watch({pages, {}});
  WatchEvents events;
  CHECK(watcher->wait(kBoundMillis, &events) && events.rescan && !events.notice.empty(),
        "the switch to polling came with no rescan or no notice");
  appendFile(pages[2], " and more");
  Seen seen;
  return waitFor(*watcher, {pages[2]}, &seen);
}

// A chmod or a touch of a watched folder changes its status only: no file in it changed, and
// the system's watches did not run out; the watcher goes on as it was.
std::string folderStatusChanged(const WatchOptions& options) {
  FOLDER(root);
  std::string content = root / "content";
  fs::create_directory(pathOf(content));
  std::string page = in(content, "page.txt");
  writeFile(page, "first");
  auto watcher = watching(options, {{page}, {content}});
  std::string method = watcher->method();
  std::error_code error;
  for (const std::string& folder : {content, static_cast<std::string>(root / "")}) {
    fs::permissions(pathOf(folder), fs::perms::owner_all, fs::perm_options::replace, error);
    fs::permissions(pathOf(folder),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace, error);
    fs::last_write_time(pathOf(folder), fs::file_time_type::clock::now() - std::chrono::hours(1),
                        error);
  }
  // What came of it, in the time polling takes to look twice.
  Seen drained;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
  while (std::chrono::steady_clock::now() < until) {
    WatchEvents events;
    watcher->wait(100, &events);
    for (const std::string& path : events.paths) drained.keys.insert(watchKey(path));
    if (!events.notice.empty()) drained.notices.push_back(events.notice);
  }
  CHECK(drained.notices.empty(), "a chmod or touch was told as: " + drained.notices[0]);
  CHECK(!drained.has(page), "a chmod or touch of its folder was reported as a change of a file");
  appendFile(page, " and more");
  Seen seen;
  STEP(waitFor(*watcher, {page}, &seen));
  CHECK(seen.notices.empty(), "a chmod or touch was told as: " + seen.notices[0]);
  CHECK(watcher->method() == method, "it watches by " + watcher->method() + " now");
  return "";
}

// On a file system whose clock moves in steps of two seconds, an edit that keeps the size,
// within one step of the file's last change, leaves its status as it was: polling must see it
// by the bytes. (The system's own events tell of it whatever the clock.)
std::string sameSizeEditWithinOneClockStep(const WatchOptions& options) {
  FOLDER(root);
  std::string page = root / "page.txt";
  writeFile(page, "first");
  WatchOptions coarse = options;
  coarse.fileClockStepNanos = 2000000000;
  auto watcher = watching(coarse, {{page}, {}});
  writeFile(page, "fir5t");
  Seen seen;
  return waitFor(*watcher, {page}, &seen);
}

std::string stopEndsAWait(const WatchOptions& options) {
  FOLDER(root);
  std::string page = root / "page.txt";
  writeFile(page, "first");
  catchStopSignals();
  auto watcher = watching(options, {{page}, {}});
  std::thread stopper([] { requestStop(); });
  WatchEvents events;
  bool came = watcher->wait(kBoundMillis, &events);
  stopper.join();
  // A stop stays asked for: the next wait ends at once too.
  WatchEvents next;
  bool cameAgain = watcher->wait(kBoundMillis, &next);
  releaseStopSignals();
  CHECK(came && events.stop, "the wait did not end with the stop");
  CHECK(cameAgain && next.stop, "the wait after the stop did not end at once");
  return "";
}

// Ctrl+C, as a user at the console (Windows) or the terminal (INT) gives it; false when it
// cannot be given here.
bool interruptThisProcess() {
#ifdef _WIN32
  return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
#else
  return kill(getpid(), SIGINT) == 0;
#endif
}

std::string interruptEndsAWait(const WatchOptions& options) {
  FOLDER(root);
  std::string page = root / "page.txt";
  writeFile(page, "first");
  catchStopSignals();
  auto watcher = watching(options, {{page}, {}});
  bool given = false;
  std::thread interrupter([&given] { given = interruptThisProcess(); });
  interrupter.join();
  WatchEvents events;
  bool came = given && watcher->wait(kBoundMillis, &events);
  releaseStopSignals();
  if (!given) return "skip: no console to give Ctrl+C in";
  CHECK(came && events.stop, "the wait did not end with the interrupt");
  return "";
}

}  // namespace

const std::vector<WatchScenario>& fileWatchScenarios() {
  static const std::vector<WatchScenario> scenarios = {
      {"EditInPlace", editInPlace, false},
      {"RenameOverSave", renameOverSave, false},
      {"NewAndRemovedEntriesOfAWatchedFolder", newFileInWatchedFolder, false},
      {"RemovedFileAndMadeAgain", removedFile, false},
      {"RemovedFolderMadeAgain", removedFolderMadeAgain, false},
      {"FolderMissingAtFirst", folderMissingAtFirst, false},
      {"OtherFilesSayNothing", otherFilesSayNothing, false},
      {"WatchingAnewKeepsWhatCame", watchingAnewKeepsWhatCame, false},
      {"NamesBeyondAscii", namesBeyondAscii, false},
      {"ManyChangesAtOnce", manyChangesAtOnce, false},
      {"WatchesRunOut", watchesRunOut, true},
      {"WatchesRunOutLater", watchesRunOutLater, true},
      {"WatchesRunOutOnALongerList", watchesRunOutOnALongerList, true},
      {"FolderStatusChanged", folderStatusChanged, false},
      {"SameSizeEditWithinOneClockStep", sameSizeEditWithinOneClockStep, false},
      {"StopEndsAWait", stopEndsAWait, false},
      {"InterruptEndsAWait", interruptEndsAWait, false},
  };
  return scenarios;
}

WatchOptions nativeWatchOptions() {
  WatchOptions options;
  options.pollMillis = 20;  // once it falls back
  return options;
}

WatchOptions pollingWatchOptions() {
  WatchOptions options;
  options.forcePolling = true;
  options.pollMillis = 20;
  return options;
}
