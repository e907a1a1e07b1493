#include "driver/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "driver/batch_file.h"
#include "driver/batch_report.h"
#include "driver/command_line.h"
#include "driver/page.h"
#include "platform/file_system.h"
#include "platform/standard_input.h"
#include "platform/threads.h"
#include "platform/written_file.h"
#include "text/fatal_error.h"

namespace {

// The batch file's text; "-" is standard input. False, with the reason, when it cannot be
// read (a folder among others, also as standard input).
bool readBatchFile(FileSystem& fileSystem, const std::string& path, std::string* text,
                   std::string* reason) {
  if (path == "-") return readStandardInput(text, reason);
  // Read to its end as a pipe would be: a named pipe may be a batch file too.
  std::unique_ptr<char[]> buffer;
  size_t size = 0;
  if (fileSystem.readWholeFile(path, false, 0, &buffer, &size, reason) != ReadOutcome::Read) {
    return false;
  }
  text->assign(buffer.get(), size);
  return true;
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
// before anything is written, as a file made twice in one batch is a race. Two spellings of
// one file are one file ("a.html", "./a.html", "sub/../a.html", a link to it, and where the
// system says so "A.html"). A line whose dependency file is its own page is refused as a run
// of its own is.
std::vector<std::string> findDuplicateFiles(FileSystem& fileSystem,
                                            const std::vector<BatchLine>& lines,
                                            const std::vector<LinePlan>& plans) {
  std::vector<std::string> refusals(lines.size());
  std::map<std::string, size_t> firstLine;
  FolderKeys folders;
  for (size_t i = 0; i < lines.size(); ++i) {
    for (const std::string& file : plans[i].writes) {
      auto found = firstLine.emplace(writtenFileKey(fileSystem, file, &folders), lines[i].number);
      if (found.second || !refusals[i].empty()) continue;
      refusals[i] = found.first->second == lines[i].number
                        ? "dependency file and input or output file must be different!"
                        : "output file " + displayPath(file) + " is written by line " +
                              std::to_string(found.first->second) + " of the batch already";
    }
  }
  return refusals;
}

struct Batch {
  Batch(const Settings& common, std::string name, FileSystem& fileSystem)
      : common(common), name(std::move(name)), shared(fileSystem) {}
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
    if (page.settings.verbose) writeBanner(page.messages, bannerText());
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

void work(Batch& batch) {
  StatusMemo memo;
  for (size_t i = batch.next++; i < batch.lines.size(); i = batch.next++) {
    makeBatchPage(batch, i, &memo);
  }
}

// Starts up to `count` threads that make the pages; returns how many started, and warns when
// the system would not start them all.
size_t startWorkers(Batch& batch, WorkerThreads& workers, size_t count) {
  std::string reason;
  std::function<void()> job = [&batch] { work(batch); };
  size_t started = workers.start(count, job, &reason);
  if (started < count) {
    Messages messages;
    writeWarning(messages,
                 "only " + std::to_string(started) + " of " + std::to_string(count) +
                     " threads could be started",
                 reasonLine(reason));
  }
  return started;
}

}  // namespace

int runBatch(const Settings& common, FileSystem& fileSystem) {
  Batch batch{common, common.batchPath == "-" ? "standard input" : displayPath(common.batchPath),
              fileSystem};
  std::string text, reason;
  if (!readBatchFile(fileSystem, common.batchPath, &text, &reason)) {
    PageError error{"can not read batch file " + batch.name + ": " + reason, "", "", true};
    Messages messages;
    reportUsageError(messages, error);
    return 1;
  }
  batch.lines = parseBatchText(text);
  batch.shared.batch = true;
  for (const BatchLine& line : batch.lines) batch.plans.push_back(planLine(common, line));
  batch.refusals = findDuplicateFiles(fileSystem, batch.lines, batch.plans);
  countUses(batch);
  batch.results.resize(batch.lines.size());
  BatchReport report = startBatchReport(batch.lines.size(), common.verbose);
  batch.terminal = report.terminal;

  size_t threads = batch.lines.size() <= 1 ? 1
                   : common.jobs > 0       ? static_cast<size_t>(common.jobs)
                                           : processorCount();
  threads = std::min(threads, std::max<size_t>(batch.lines.size(), 1));
  WorkerThreads workers;
  size_t started = threads > 1 ? startWorkers(batch, workers, threads) : 0;
  if (started == 0) {
    // One page at a time (also when no thread could be started): each is made and shown here,
    // in order.
    StatusMemo memo;
    for (size_t i = 0; i < batch.lines.size(); ++i) {
      makeBatchPage(batch, i, &memo);
      showPageResult(report, batch.results[i]);
      showProgress(report, i + 1, batch.results[i].outputPath);
      batch.results[i] = PageResult();
    }
    return finishBatchReport(report);
  }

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
  workers.join();
  return finishBatchReport(report);
}
