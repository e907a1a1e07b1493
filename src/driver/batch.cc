#include "driver/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "driver/batch_file.h"
#include "driver/batch_report.h"
#include "driver/command_line.h"
#include "driver/page.h"
#include "platform/file_system.h"
#include "text/fatal_error.h"

namespace {

// The batch file's text; "-" is standard input. False when it cannot be read.
bool readBatchFile(const std::string& path, std::string* text, std::string* reason) {
  FILE* file = path == "-" ? stdin : openFile(path, "rb");
  if (!file) {
    *reason = lastErrorText();
    return false;
  }
  char chunk[1 << 16];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, got);
  bool failed = ferror(file) != 0;
  if (file != stdin) fclose(file);
  if (failed) *reason = "the file could not be read";
  return !failed;
}

// What a line's arguments say before its page is made: the files it writes (output and
// dependency file), for finding two lines that would write the same file, and the files it
// names to read (the template and the content files), which the batch keeps read only while a
// page that names them is still to be made. Empty for a line whose arguments are wrong: its
// page fails with that error when it is made.
struct LinePlan {
  std::vector<std::string> writes;
  std::vector<std::string> reads;
};

// The key by which two spellings of one written file are found the same ("a.html",
// "./a.html", "site/../a.html", an absolute path, a link to the folder): the identity of its
// folder, each folder examined once, and its name. A path in a folder that does not exist is
// its own key.
std::string writeKey(const std::string& path, std::map<std::string, std::string>* folderKeys) {
  std::string native = nativePath(path);
  std::string::size_type slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  auto known = folderKeys->find(folder);
  if (known == folderKeys->end()) {
    FileStatus status;
    std::string key = statFile(folder, &status) ? std::to_string(status.identity.device) + ":" +
                                                      std::to_string(status.identity.index)
                                                : "path:" + folder;
    known = folderKeys->emplace(folder, key).first;
  }
  return known->second + "/" + name;
}

LinePlan planLine(const Settings& common, const BatchLine& line) {
  LinePlan plan;
  Settings settings = common;
  if (!line.error.empty()) return plan;
  try {
    scanCommandLine(line.args, 0, &settings);
  } catch (const PageError&) {
    return plan;
  }
  if (!settings.outputPath.empty()) plan.writes.push_back(nativePath(settings.outputPath));
  if (!settings.depFilePath.empty()) plan.writes.push_back(nativePath(settings.depFilePath));
  for (const auto& entry : settings.contentFiles) plan.reads.push_back(entry.second);
  return plan;
}

// The refusal of each line that writes a file an earlier line writes: the later lines fail
// before anything is written, as a file made twice in one batch is a race.
std::vector<std::string> findDuplicateFiles(const std::vector<BatchLine>& lines,
                                            const std::vector<LinePlan>& plans) {
  std::vector<std::string> refusals(lines.size());
  std::map<std::string, size_t> firstLine;
  std::map<std::string, std::string> folderKeys;
  for (size_t i = 0; i < lines.size(); ++i) {
    for (const std::string& file : plans[i].writes) {
      auto found = firstLine.emplace(writeKey(file, &folderKeys), lines[i].number);
      if (!found.second && refusals[i].empty()) {
        refusals[i] = "output file " + file + " is written by line " +
                      std::to_string(found.first->second) + " of the batch already";
      }
    }
  }
  return refusals;
}

struct Batch {
  Batch(const Settings& common, std::string name) : common(common), name(std::move(name)) {}
  const Settings& common;
  std::string name;  ///< the batch file as messages name it
  std::vector<BatchLine> lines;
  std::vector<LinePlan> plans;
  std::vector<std::string> refusals;
  SharedInputs shared;
  std::atomic<size_t> next{0};  ///< the next line to make a page for

  // The files named to be read, by identity, with the number of pages still to be made that
  // name them.
  std::mutex usesLock;
  std::map<FileIdentity, size_t> uses;

  // Guarded by `lock`: the pages done, and what the reporting thread waits for.
  std::mutex lock;
  std::condition_variable finished;
  std::vector<PageResult> results;
  size_t shown = 0;        ///< the first line whose block is not shown yet
  size_t completed = 0;    ///< pages done, in any order
  std::string lastOutput;  ///< the output of the page done last
  bool terminal = false;   ///< the status line wants to hear of every page
};

// The identity of the file `path` names to be read, when it exists.
bool identityOf(Batch& batch, const std::string& path, FileIdentity* identity) {
  StatResult stat = cachedStatus(batch.shared.files, nativePath(convertedPath(path)));
  if (stat.ok) *identity = stat.status.identity;
  return stat.ok;
}

void countUses(Batch& batch) {
  for (const LinePlan& plan : batch.plans) {
    for (const std::string& path : plan.reads) {
      FileIdentity identity;
      if (identityOf(batch, path, &identity)) ++batch.uses[identity];
    }
  }
}

// A page is done: the files that no page still to be made names are let go. (A file that an
// include tag names stays, as any page may include it.)
void releaseReads(Batch& batch, const LinePlan& plan) {
  std::lock_guard<std::mutex> hold(batch.usesLock);
  for (const std::string& path : plan.reads) {
    FileIdentity identity;
    if (!identityOf(batch, path, &identity)) continue;
    auto found = batch.uses.find(identity);
    if (found != batch.uses.end() && --found->second == 0) {
      forgetFileText(batch.shared.files, identity);
      batch.uses.erase(found);
    }
  }
}

void makeBatchPage(Batch& batch, size_t i, StatusMemo* memo) {
  const BatchLine& line = batch.lines[i];
  Page page;
  page.shared = &batch.shared;
  page.files.memo = memo;
  page.messages.direct = false;
  page.settings = batch.common;
  page.settings.batchPath.clear();
  page.settings.jobs = 0;
  PageOutcome outcome;
  if (!line.error.empty()) {
    writeError(page.messages, PageError{"can not read batch line: " + line.error, "", "", false});
    outcome = PageOutcome::Failed;
  } else if (!batch.refusals[i].empty()) {
    scanCommandLine(line.args, 0, &page.settings);  // for the output's name, known to scan
    writeError(page.messages, PageError{batch.refusals[i], "", "", false});
    outcome = PageOutcome::Failed;
  } else {
    outcome = makePage(page, line.args, 0);
  }
  releaseReads(batch, batch.plans[i]);
  if (outcome == PageOutcome::Failed) {
    std::string output =
        page.settings.outputPath.empty() ? "none" : displayPath(page.settings.outputPath);
    writeMessage(page.messages, Stream::Err,
                 "  batch line " + batch.name + ":" + std::to_string(line.number) + ", output " +
                     output + "\n");
  }
  std::lock_guard<std::mutex> hold(batch.lock);
  PageResult& result = batch.results[i];
  result.outcome = outcome;
  result.outputPath = page.settings.outputPath;
  result.messages = std::move(page.messages);
  result.done = true;
  ++batch.completed;
  batch.lastOutput = page.settings.outputPath;
  // The reporting thread waits for the next page in line, or on a terminal for any page.
  if (i == batch.shown || batch.terminal) batch.finished.notify_one();
}

// The page that line `i` makes, as the status line names it before it is made.
std::string plannedPage(const Batch& batch, size_t i) {
  const LinePlan& plan = batch.plans[i];
  return plan.writes.empty() ? std::string() : displayPath(plan.writes[0]);
}

void work(Batch& batch) {
  StatusMemo memo;
  for (size_t i = batch.next++; i < batch.lines.size(); i = batch.next++) {
    makeBatchPage(batch, i, &memo);
  }
}

}  // namespace

int runBatch(const Settings& common) {
  Batch batch{common, common.batchPath == "-" ? "standard input" : displayPath(common.batchPath)};
  std::string text, reason;
  if (!readBatchFile(common.batchPath, &text, &reason)) {
    PageError error{"can not read batch file " + common.batchPath + ": " + reason, "", "", true};
    Messages messages;
    reportUsageError(messages, error);
    return 1;
  }
  batch.lines = parseBatchText(text);
  batch.shared.batch = true;
  for (const BatchLine& line : batch.lines) batch.plans.push_back(planLine(common, line));
  batch.refusals = findDuplicateFiles(batch.lines, batch.plans);
  countUses(batch);
  batch.results.resize(batch.lines.size());
  BatchReport report = startBatchReport(batch.lines.size(), common.verbose);
  batch.terminal = report.terminal;

  size_t threads = batch.lines.size() <= 1 ? 1
                   : common.jobs > 0       ? static_cast<size_t>(common.jobs)
                                           : std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, std::max<size_t>(batch.lines.size(), 1));
  if (threads == 1) {
    // One page at a time: each is made and shown here, in order.
    StatusMemo memo;
    for (size_t i = 0; i < batch.lines.size(); ++i) {
      // The status line names the page being made: a slow one is seen while it is made.
      showProgress(report, i, plannedPage(batch, i));
      makeBatchPage(batch, i, &memo);
      showPageResult(report, batch.results[i]);
      showProgress(report, i + 1, batch.results[i].outputPath);
      batch.results[i] = PageResult();
    }
    return finishBatchReport(report);
  }
  if (!batch.lines.empty()) showProgress(report, 0, plannedPage(batch, 0));
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t) workers.emplace_back(work, std::ref(batch));

  // Each page's block is shown whole, in the order of the lines, whichever page ends first.
  {
    std::unique_lock<std::mutex> hold(batch.lock);
    size_t seen = 0;
    while (batch.shown < batch.lines.size()) {
      batch.finished.wait(hold, [&] {
        return batch.results[batch.shown].done || (batch.terminal && batch.completed != seen);
      });
      seen = batch.completed;
      std::string lastOutput = batch.lastOutput;
      std::vector<PageResult> ready;
      for (; batch.shown < batch.lines.size() && batch.results[batch.shown].done; ++batch.shown) {
        ready.push_back(std::move(batch.results[batch.shown]));
      }
      hold.unlock();
      for (const PageResult& result : ready) showPageResult(report, result);
      showProgress(report, seen, lastOutput);
      hold.lock();
    }
  }
  for (std::thread& worker : workers) worker.join();
  return finishBatchReport(report);
}
