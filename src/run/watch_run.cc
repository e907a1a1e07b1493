#include "run/watch_run.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "page/make_page.h"
#include "platform/file_watch.h"
#include "platform/stop_signal.h"
#include "text/read_file.h"
#include "watch/watch_loop.h"

namespace {

// A file as the last round found it, to tell whether it has changed since.
struct Seen {
  std::string path;  ///< as the pages named it
  bool exists = false;
  int64_t modifiedNanos = 0;
  int64_t size = 0;
};

// From a changed file to the lines whose pages are made from it: for each file (by watchKey)
// and for each folder that holds one, the lines; for each line, the keys it is listed under.
// Only the lines made in a round are listed anew.
struct SourceIndex {
  std::unordered_map<std::string, std::set<size_t>> byFile;
  std::unordered_map<std::string, std::set<size_t>> byFolder;
  std::vector<std::vector<std::string>> fileKeys;    ///< by line
  std::vector<std::vector<std::string>> folderKeys;  ///< by line
  std::map<std::string, Seen> seen;  ///< by file key, in order: the same files list the same
};

// The folder part of a path in velmora's form ("." for none).
std::string folderOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

void forgetLine(SourceIndex& index, size_t line) {
  for (const std::string& key : index.fileKeys[line]) {
    auto found = index.byFile.find(key);
    if (found == index.byFile.end()) continue;
    found->second.erase(line);
    if (found->second.empty()) {
      index.byFile.erase(found);
      index.seen.erase(key);
    }
  }
  for (const std::string& key : index.folderKeys[line]) {
    auto found = index.byFolder.find(key);
    if (found == index.byFolder.end()) continue;
    found->second.erase(line);
    if (found->second.empty()) index.byFolder.erase(found);
  }
  index.fileKeys[line].clear();
  index.folderKeys[line].clear();
}

void listLine(SourceIndex& index, FileSystem& fileSystem, size_t line,
              const std::vector<MadeFrom>& sources) {
  for (const MadeFrom& source : sources) {
    std::string key = watchKey(source.path);
    if (index.byFile[key].insert(line).second) index.fileKeys[line].push_back(key);
    auto seen = index.seen.find(key);
    if (source.known) {
      index.seen[key] =
          Seen{source.path, source.exists, source.status.modifiedNanos, source.status.size};
    } else if (seen == index.seen.end()) {
      // Named, but not examined by a page that failed before it came to it: as it is now.
      FileStatus status;
      bool exists = fileSystem.stat(nativePath(convertedPath(source.path)), &status, nullptr);
      index.seen[key] = Seen{source.path, exists, status.modifiedNanos, status.size};
    }
    std::string folder = watchKey(folderOf(source.path));
    if (index.byFolder[folder].insert(line).second) index.folderKeys[line].push_back(folder);
  }
}

void tell(const std::string& message) {
  std::string line = message + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
  fflush(stderr);
}

class BatchWatch {
 public:
  BatchWatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
             const std::function<void(const WatchRoundReport&)>& afterRound)
      : run_(run),
        common_(common),
        fileSystem_(fileSystem),
        afterRound_(afterRound),
        batchKey_(watchKey(run.batchPath)) {}

  // The first build: every line.
  RoundResult first() { return makeRound(nullptr); }

  RoundResult round(const WatchRound& changes) {
    RoundResult result = changedRound(changes);
    if (!announced_) {
      // After the first round, which looks at what changed while the watches were set up.
      tell("watching " + std::to_string(result.watch.files.size()) + " files by " +
           watcher_->method() + " (Ctrl+C ends)");
      announced_ = true;
    }
    return result;
  }

  FileWatcher* watcher_ = nullptr;

 private:
  RoundResult changedRound(const WatchRound& changes) {
    bool all = changes.rescan || !lastRead_;
    std::set<size_t> lines;
    for (const std::string& path : changes.changed) {
      if (watchKey(path) == batchKey_ || isSearched(path)) all = true;
      if (!all) addLinesOf(path, &lines);
    }
    for (const std::string& path : changes.newlyWatched) {
      if (all) break;
      if (!changedSince(path)) continue;
      if (watchKey(path) == batchKey_ || isSearched(path)) all = true;
      addLinesOf(path, &lines);
    }
    if (!all && lines.empty()) return last_;  // nothing the pages are made from: no round
    if (all) return makeRound(nullptr);
    return makeRound(&lines);
  }

  // True when `path` may make a pattern line find another set of files: a searched folder, or
  // a file in one that no page is made from yet, or that is gone. (An edit of a page's own file
  // is a change of that page alone.)
  bool isSearched(const std::string& path) const {
    std::string key = watchKey(path);
    if (searched_.count(key)) return true;
    if (!searched_.count(watchKey(folderOf(path)))) return false;
    FileStatus status;
    return !index_.byFile.count(key) ||
           !fileSystem_.stat(nativePath(convertedPath(path)), &status, nullptr);
  }

  void addLinesOf(const std::string& path, std::set<size_t>* lines) const {
    std::string key = watchKey(path);
    auto file = index_.byFile.find(key);
    if (file != index_.byFile.end()) lines->insert(file->second.begin(), file->second.end());
    // A watched folder that was removed or made again: every file in it may have changed.
    auto folder = index_.byFolder.find(key);
    if (folder != index_.byFolder.end()) {
      lines->insert(folder->second.begin(), folder->second.end());
    }
  }

  // True when a path newly watched is not as the last round found it (it may have changed
  // before its watch began).
  bool changedSince(const std::string& path) {
    std::string key = watchKey(path);
    if (key == batchKey_) return batchChanged();
    auto seen = index_.seen.find(key);
    if (seen == index_.seen.end()) return index_.byFolder.count(key) != 0;
    FileStatus status;
    bool exists = fileSystem_.stat(nativePath(convertedPath(path)), &status, nullptr);
    const Seen& was = seen->second;
    return exists != was.exists ||
           (exists && (status.modifiedNanos != was.modifiedNanos || status.size != was.size));
  }

  bool batchChanged() {
    FileStatus status;
    bool exists = fileSystem_.stat(nativePath(convertedPath(run_.batchPath)), &status, nullptr);
    return exists != batchSeen_.exists ||
           (exists &&
            (status.modifiedNanos != batchSeen_.modifiedNanos || status.size != batchSeen_.size));
  }

  RoundResult makeRound(const std::set<size_t>* lines) {
    BatchRound round;
    if (lines) round.selected = [lines](size_t i) { return lines->count(i) != 0; };
    round.quiet = lines != nullptr || madeOnce_;
    FileStatus status;
    batchSeen_.exists =
        fileSystem_.stat(nativePath(convertedPath(run_.batchPath)), &status, nullptr);
    batchSeen_.modifiedNanos = status.modifiedNanos;
    batchSeen_.size = status.size;
    runBatch(run_, common_, fileSystem_, &round);
    // A round's lines are shown as it ends, wherever standard error goes (a pipe buffers it on
    // Windows).
    fflush(stdout);
    fflush(stderr);
    madeOnce_ = true;
    lastRead_ = round.read;
    if (!round.read) {
      // The batch file is gone or cannot be read (an editor between removing and writing it):
      // the pages stay as they are, and the batch file is watched for its return.
      last_.clean = false;
      last_.watch.files.push_back(run_.batchPath);
      return last_;
    }
    if (!lines || index_.fileKeys.size() != round.lines) {
      index_ = SourceIndex();
      index_.fileKeys.resize(round.lines);
      index_.folderKeys.resize(round.lines);
      failed_.clear();
    }
    for (size_t i = 0; i < round.lines; ++i) {
      if (lines && !lines->count(i)) continue;
      forgetLine(index_, i);
      listLine(index_, fileSystem_, i, round.sources[i]);
      failed_.erase(i);
    }
    for (const FailedPage& page : round.failures) failed_.insert(page.index);
    if (afterRound_) afterRound_(WatchRoundReport{round.madeOutputs, round.failures});

    RoundResult result;
    result.watch.files.push_back(run_.batchPath);
    for (const auto& entry : index_.seen) result.watch.files.push_back(entry.second.path);
    // A file that comes to or goes from a folder that a pattern line searched is a page that
    // comes or goes: the whole batch is planned again.
    searched_.clear();
    for (const std::string& folder : round.searchedFolders) searched_.insert(watchKey(folder));
    result.watch.folders = round.searchedFolders;
    result.ownOutputs = round.outputs;
    result.clean = failed_.empty();
    last_ = result;
    return result;
  }

  const RunOptions& run_;
  const Settings& common_;
  FileSystem& fileSystem_;
  std::function<void(const WatchRoundReport&)> afterRound_;
  std::string batchKey_;
  Seen batchSeen_;
  bool lastRead_ = false;
  bool madeOnce_ = false;
  bool announced_ = false;
  SourceIndex index_;
  std::set<std::string> searched_;  ///< the folders the pattern lines searched, by watchKey
  std::set<size_t> failed_;         ///< the lines whose page failed when it was made last
  RoundResult last_;
};

}  // namespace

int runBatchWatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
                  const PageServerStart& startServer) {
  std::unique_ptr<PageServer> server;
  if (run.serve) {
    PageError error;
    if (startServer) server = startServer(run, &error);
    if (!server) {
      Messages messages;
      if (error.isUsage()) {
        reportUsageError(messages, error);
      } else {
        writeError(messages, error);
      }
      return 1;
    }
  }
  // A stop asked for from now on ends the work under way as it would end, then the watch.
  catchStopSignals();
  std::function<void(const WatchRoundReport&)> afterRound;
  if (server) {
    afterRound = [&server](const WatchRoundReport& round) { server->roundDone(round); };
  }
  BatchWatch watch(run, common, fileSystem, afterRound);
  RoundResult first = watch.first();
  WatchOptions options;
  options.forcePolling = run.poll;
  std::unique_ptr<FileWatcher> watcher = newFileWatcher(options);
  watch.watcher_ = watcher.get();
  LoopHooks hooks;
  hooks.notice = tell;
  LoopEnd end = runWatchLoop(
      *watcher, first, [&watch](const WatchRound& changes) { return watch.round(changes); },
      LoopOptions(), hooks, steadyLoopClock());
  server.reset();
  return end.lastRoundClean ? 0 : 1;
}
