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

// Where the batch names each page's files: the output and dependency file that the line's
// arguments give, for finding two lines that would write the same file.
std::vector<std::string> writtenFiles(const Settings& common, const BatchLine& line) {
  Settings settings = common;
  try {
    scanCommandLine(line.args, 0, &settings);
  } catch (const PageError&) {
    return {};  // the page fails with this error when it is made
  }
  std::vector<std::string> files;
  if (!settings.outputPath.empty()) files.push_back(nativePath(settings.outputPath));
  if (!settings.depFilePath.empty()) files.push_back(nativePath(settings.depFilePath));
  return files;
}

// The line of `path` that writes `path` first; the later lines fail before anything is written:
// a file made twice in one batch is a race.
std::vector<std::string> findDuplicateFiles(const Settings& common,
                                            const std::vector<BatchLine>& lines) {
  std::vector<std::string> refusals(lines.size());
  std::map<std::string, size_t> firstLine;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].error.empty()) continue;
    for (const std::string& file : writtenFiles(common, lines[i])) {
      auto found = firstLine.emplace(file, lines[i].number);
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
  std::vector<std::string> refusals;
  SharedInputs shared;
  std::vector<PageResult> results;
  std::mutex lock;
  std::condition_variable finished;
  size_t completed = 0;    ///< pages done, in any order
  std::string lastOutput;  ///< the output of the page done last
  std::atomic<size_t> next{0};
};

void makeBatchPage(Batch& batch, size_t i) {
  const BatchLine& line = batch.lines[i];
  Page page;
  page.shared = &batch.shared;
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
  if (outcome == PageOutcome::Failed) {
    std::string output = page.settings.outputPath.empty() ? "none" : page.settings.outputPath;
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
  batch.finished.notify_one();
}

void work(Batch& batch) {
  for (size_t i = batch.next++; i < batch.lines.size(); i = batch.next++) makeBatchPage(batch, i);
}

}  // namespace

int runBatch(const Settings& common) {
  Batch batch{common, common.batchPath == "-" ? "standard input" : common.batchPath};
  std::string text, reason;
  if (!readBatchFile(common.batchPath, &text, &reason)) {
    PageError error{"can not read batch file " + common.batchPath + ": " + reason, "", "", true};
    Messages messages;
    reportUsageError(messages, error);
    return 1;
  }
  batch.lines = parseBatchText(text);
  batch.refusals = findDuplicateFiles(common, batch.lines);
  batch.shared.batch = true;
  batch.results.resize(batch.lines.size());
  BatchReport report = startBatchReport(batch.lines.size(), common.verbose);

  size_t threads = common.jobs > 0 ? static_cast<size_t>(common.jobs)
                                   : std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, std::max<size_t>(batch.lines.size(), 1));
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t) workers.emplace_back(work, std::ref(batch));

  // Each page's block is shown whole, in the order of the lines, whichever page ends first.
  {
    std::unique_lock<std::mutex> hold(batch.lock);
    size_t shown = 0, seen = 0;
    while (shown < batch.lines.size()) {
      batch.finished.wait(hold,
                          [&] { return batch.results[shown].done || batch.completed != seen; });
      seen = batch.completed;
      std::string lastOutput = batch.lastOutput;
      std::vector<PageResult> ready;
      for (; shown < batch.lines.size() && batch.results[shown].done; ++shown) {
        ready.push_back(std::move(batch.results[shown]));
      }
      hold.unlock();
      for (const PageResult& result : ready) showPageResult(report, result);
      showProgress(report, seen, lastOutput);
      hold.lock();
    }
  }
  for (std::thread& worker : workers) worker.join();
  removeTempFolders();
  return finishBatchReport(report);
}
