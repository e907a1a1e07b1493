#include "watch/batch_watch.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "batch/batch.h"
#include "batch/earlier_record.h"
#include "batch/line_checks.h"
#include "check/batch_links.h"
#include "page/make_page.h"
#include "platform/file_watch.h"
#include "text/page_error.h"

namespace {

// The folder part of a path in velmora's form ("." for none).
std::string folderOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The file at `path` as it is now.
SourceFile examined(FileSystem& fileSystem, const std::string& path) {
  SourceFile file;
  file.path = path;
  file.exists = fileSystem.stat(nativePath(convertedPath(path)), &file.status, nullptr);
  return file;
}

bool sameFile(const SourceFile& a, const SourceFile& b) {
  return a.exists == b.exists && (!a.exists || (a.status.modifiedNanos == b.status.modifiedNanos &&
                                                a.status.size == b.status.size));
}

}  // namespace

BatchWatch::BatchWatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
                       std::function<void(const WatchRoundReport&)> afterRound)
    : run_(run),
      common_(common),
      fileSystem_(fileSystem),
      afterRound_(std::move(afterRound)),
      batchKey_(watchKey(run.batchPath)),
      jobs_(batchJobs(run)) {}

BatchWatch::~BatchWatch() = default;

RoundResult BatchWatch::first() { return planAndMakeAll(); }

RoundResult BatchWatch::round(const WatchRound& changes) {
  // A batch file changed since it was planned is planned again as a whole, from its new text,
  // whether or not this round's events name it yet: its lines may have moved.
  bool all = changes.rescan || !planned_ || batchFileChanged();
  std::set<uint64_t> ids;
  std::set<size_t> patternLines;
  auto take = [&](const std::string& path) {
    if (watchKey(path) == batchKey_) {
      all = true;
      return;
    }
    // A page that comes or goes: its pattern line's pages are found again.
    if (isSearched(path)) patternLinesOf(path, &patternLines);
    index_.linesOf(path, &ids);
  };
  for (const std::string& path : changes.changed) {
    if (all) break;
    take(path);
  }
  for (const std::string& path : changes.newlyWatched) {
    if (all) break;
    if (changedSince(path)) take(path);
  }
  if (all) return planAndMakeAll();
  if (ids.empty() && patternLines.empty()) {
    // Nothing the pages are made from: no round.
    RoundResult unchanged;
    unchanged.sameWatch = true;
    unchanged.clean = failed_.empty();
    return unchanged;
  }
  // Every file is examined and read afresh: any of them may have changed since.
  renewSharedInputs(*plan_);
  if (!patternLines.empty()) {
    std::set<uint64_t> before;
    // The pages that lists add are added again after the lines are found again.
    dropAddedLines(*plan_, lists_);
    for (const PlannedLine& line : plan_->lines) before.insert(line.id);
    Messages messages;
    std::vector<uint64_t> added = replanPatternLines(
        *plan_, std::vector<size_t>(patternLines.begin(), patternLines.end()), messages, workers_);
    checkLines(*plan_, workers_);
    for (const PlannedLine& line : plan_->lines) before.erase(line.id);
    // The pages no longer found are made no more.
    for (uint64_t id : before) {
      index_.forget(id);
      failed_.erase(id);
      ids.erase(id);
    }
    ids.insert(added.begin(), added.end());
    listChanged_ = true;
  }
  return makeLines(ids, true, !patternLines.empty());
}

RoundResult BatchWatch::planAndMakeAll() {
  noteBatchFile();
  std::string text, reason;
  std::string name = batchFileName(run_.batchPath);
  if (!readBatchFile(fileSystem_, run_.batchPath, &text, &reason)) {
    // The batch file is not there yet, or gone, or cannot be read (an editor between removing
    // and writing it): the pages stay as they are, and the batch file is watched for its
    // return. One line says so, once for as long as it stays so.
    if (reason != unreadable_) {
      Messages messages;
      writeMessage(messages, Stream::Err,
                   madeOnce_
                       ? "Error: can not read batch file " + name + ": " + reason + "\n"
                       : "waiting for batch file " + name + ": " + reason + " (Ctrl+C ends)\n");
      unreadable_ = reason;
    }
    planned_ = false;
    RoundResult waiting = last_;
    if (std::find(waiting.watch.files.begin(), waiting.watch.files.end(), run_.batchPath) ==
        waiting.watch.files.end()) {
      waiting.watch.files.push_back(run_.batchPath);
    }
    waiting.clean = false;
    last_ = waiting;
    return waiting;
  }
  unreadable_.clear();
  if (!madeOnce_) removeEarlierRecord(fileSystem_);
  plan_ = std::make_unique<BatchPlan>(common_, name, fileSystem_);
  plan_->workFolder = run_.workFolder;
  plan_->startFolder = run_.startFolder;
  plan_->batchPath = run_.batchPath;
  // An editor may cut a file short while a round reads it: a mapped file would then end the
  // watch with a bus error, so files are read whole instead.
  plan_->shared->files.mapLargeFiles = false;
  hirePlanningThreads(text, jobs_, workers_, &threadFailure_);
  Messages messages;
  readBatchLines(*plan_, std::move(text), messages, workers_);
  if (plan_->lines.size() > 1 && jobs_ > 1) {
    workers_.hire(std::min(jobs_, plan_->lines.size()), &threadFailure_);
  }
  planBatchLines(*plan_, workers_);
  checkLines(*plan_, workers_);
  planned_ = true;
  index_.clear();
  lists_ = ListBook();
  failed_.clear();
  listChanged_ = true;
  std::set<uint64_t> ids;
  for (const PlannedLine& line : plan_->lines) ids.insert(line.id);
  return makeLines(ids, false, true);
}

RoundResult BatchWatch::makeLines(const std::set<uint64_t>& ids, bool examineAgain,
                                  bool removeUnmade) {
  BatchPlan& plan = *plan_;
  std::vector<size_t> lines;
  lines.reserve(ids.size());
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    if (ids.count(plan.lines[i].id)) lines.push_back(i);
  }
  BatchMaking making;
  making.lines = &lines;
  making.examineAgain = examineAgain;
  making.quiet = madeOnce_;
  making.keepResults = true;
  making.removeUnmade = removeUnmade;
  making.lists = &lists_;
  size_t linesBefore = plan.lines.size();
  making.pagesDone = [&] {
    if (afterRound_) afterRound_(WatchRoundReport{making.madeOutputs, making.failures});
  };
  makeBatch(plan, making, workers_, jobs_, threadFailure_);
  if (checksLinks(run_, common_)) {
    // The round's pages and those that link to them; the overlay of a page shows its warnings.
    LinksChecked checked = links_.check(plan, lines, lines.size() == plan.lines.size(), &workers_);
    if (!checked.warnings.empty() && afterRound_) {
      WatchRoundReport warned;
      for (const auto& page : checked.warnings) {
        warned.failures.push_back(FailedPage{0, page.first, page.second});
      }
      afterRound_(warned);
    }
  }
  // A round's lines are shown as it ends, wherever standard error goes (a pipe buffers it on
  // Windows).
  fflush(stdout);
  fflush(stderr);
  madeOnce_ = true;
  // The pages made: those of the round's lines, and the pages that list what changed.
  for (size_t k = 0; k < making.sourceLines.size(); ++k) {
    uint64_t id = plan.lines[making.sourceLines[k]].id;
    index_.list(id, making.sources[k]);
    failed_.erase(id);
    if (examineAgain) noteWrittenAgain(plan, making.sourceLines[k]);
  }
  // Pages that lists add come and go with the lists' pages.
  for (uint64_t id : making.goneLines) {
    index_.forget(id);
    failed_.erase(id);
  }
  if (!making.goneLines.empty() || plan.lines.size() != linesBefore) listChanged_ = true;
  for (const FailedPage& page : making.failures) failed_.insert(plan.lines[page.index].id);
  return result();
}

RoundResult BatchWatch::result() {
  RoundResult result;
  result.clean = failed_.empty();
  if (!listChanged_ && index_.version() == watchedVersion_) {
    result.sameWatch = true;
    return result;
  }
  result.watch.files.push_back(run_.batchPath);
  std::vector<std::string> files = index_.files();
  result.watch.files.insert(result.watch.files.end(), files.begin(), files.end());
  // A file that comes to or goes from a folder that a pattern line searched is a page that
  // comes or goes: that line's pages are found again.
  searched_.clear();
  for (const PatternFileLine& pattern : plan_->patternLines) {
    for (const PatternSearch& search : plan_->searches) {
      if (search.line != pattern.line.number) continue;
      for (const std::string& folder : search.folders) {
        searched_[watchKey(folder)].insert(pattern.index);
        result.watch.folders.push_back(folder);
      }
    }
  }
  for (const PlannedLine& line : plan_->lines) {
    if (!line.refusal.empty()) continue;
    for (const PlannedWrite& written : line.written) {
      result.ownOutputs.push_back(std::string(written.path));
    }
  }
  watchedVersion_ = index_.version();
  listChanged_ = false;
  watchedFiles_ = result.watch.files.size();
  last_ = result;
  return result;
}

bool BatchWatch::isSearched(const std::string& path) const {
  // True when `path` may make a pattern line find another set of files: a searched folder, or
  // a file in one that no page is made from yet, or that is gone. (An edit of a page's own file
  // is a change of that page alone.)
  std::string key = watchKey(path);
  if (searched_.count(key)) return true;
  if (!searched_.count(watchKey(folderOf(path)))) return false;
  FileStatus status;
  return !index_.knows(path) ||
         !fileSystem_.stat(nativePath(convertedPath(path)), &status, nullptr);
}

void BatchWatch::patternLinesOf(const std::string& path, std::set<size_t>* fileLines) const {
  for (const std::string& key : {watchKey(path), watchKey(folderOf(path))}) {
    auto found = searched_.find(key);
    if (found != searched_.end()) fileLines->insert(found->second.begin(), found->second.end());
  }
}

bool BatchWatch::changedSince(const std::string& path) const {
  if (watchKey(path) == batchKey_) return batchFileChanged();
  const SourceFile* seen = index_.seen(path);
  if (!seen) return index_.holdsSources(path);
  return !sameFile(*seen, examined(fileSystem_, path));
}

bool BatchWatch::batchFileChanged() const {
  return !sameFile(batchSeen_, examined(fileSystem_, run_.batchPath));
}

void BatchWatch::noteBatchFile() { batchSeen_ = examined(fileSystem_, run_.batchPath); }
