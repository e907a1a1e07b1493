#include "batch/batch.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/earlier_record.h"
#include "batch/line_checks.h"
#include "batch/make_batch.h"
#include "batch/parallel_lines.h"
#include "lists/page_paths.h"
#include "page/make_page.h"
#include "platform/standard_input.h"
#include "platform/threads.h"
#include "text/page_error.h"

namespace {

// A batch file this long (about a thousand lines) is split by the threads that make its pages.
const size_t kLongBatchText = 32 * 1024;

// The plans left to the system to let go when the process ends (held here, so they are not
// lost memory): a run that ends with its batch leaves it, as the system drops a process's memory
// at once, while giving back every line's plan piece by piece takes longer than many a no-op
// batch. A watch keeps its plan, and lets it go when it is planned again.
std::vector<std::unique_ptr<BatchPlan>>* leftAtExit = new std::vector<std::unique_ptr<BatchPlan>>;

// The lines whose pages are `pages` (by index, in order); `missing` names the first page that no
// line makes.
std::vector<size_t> linesOfPages(const BatchPlan& plan, const std::vector<std::string>& pages,
                                 std::string* missing) {
  std::vector<bool> wanted(plan.lines.size(), false);
  for (const std::string& page : pages) {
    std::string normal;
    normalPagePath(page, &normal);
    bool found = false;
    for (size_t i = 0; i < plan.lines.size(); ++i) {
      const PlannedLine& line = plan.lines[i];
      if (!line.writesOutput) continue;
      std::string output;
      normalPagePath(std::string(line.written[0].path), &output);
      if (output == normal) wanted[i] = found = true;
    }
    if (!found && missing->empty()) *missing = page;
  }
  std::vector<size_t> lines;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i]) lines.push_back(i);
  }
  return lines;
}

}  // namespace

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

std::string batchFileName(const std::string& path) {
  return path == "-" ? "standard input" : displayPath(path);
}

size_t batchJobs(const RunOptions& run) {
  return run.jobs > 0 ? static_cast<size_t>(run.jobs) : processorCount();
}

void hirePlanningThreads(const std::string& text, size_t jobs, LineWorkers& workers,
                         std::string* threadFailure) {
  bool mayHoldPattern = text.find('*') != std::string::npos;
  if (jobs > 1 && (text.size() >= kLongBatchText || mayHoldPattern)) {
    workers.hire(jobs, threadFailure);
  }
}

int runBatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
             const AfterBatch& after, const BeforeMaking& before) {
  std::string text, reason;
  std::string name = batchFileName(run.batchPath);
  if (!readBatchFile(fileSystem, run.batchPath, &text, &reason)) {
    Messages messages;
    reportUsageError(messages, PageError::usage("can not read batch file " + name + ": " + reason));
    return 1;
  }
  removeEarlierRecord(fileSystem);
  auto owned = std::make_unique<BatchPlan>(common, name, fileSystem);
  BatchPlan& plan = *owned;
  plan.workFolder = run.workFolder;
  plan.startFolder = run.startFolder;
  plan.batchPath = run.batchPath;
  size_t jobs = batchJobs(run);
  // The threads are kept from the first step that needs them to the last page.
  LineWorkers workers;
  std::string threadFailure;
  hirePlanningThreads(text, jobs, workers, &threadFailure);
  Messages messages;
  readBatchLines(plan, std::move(text), messages, workers);
  size_t lines = plan.lines.size();
  size_t threads = std::min(lines <= 1 ? 1 : jobs, std::max<size_t>(lines, 1));
  if (threads > 1) workers.hire(threads, &threadFailure);
  planBatchLines(plan, workers);
  checkLines(plan, workers);
  BatchMaking making;
  making.removeUnmade = true;
  std::vector<size_t> selected;
  if (!run.pages.empty()) {
    std::string missing;
    selected = linesOfPages(plan, run.pages, &missing);
    if (!missing.empty()) {
      reportUsageError(messages,
                       PageError::usage("no line of the batch makes the page " + missing));
      leftAtExit->push_back(std::move(owned));
      return 1;
    }
    // Only these pages are made, from what the other lines' pages are.
    making.lines = &selected;
    making.lookAtOthers = true;
    making.removeUnmade = false;
    // As make starts it, once for each page: nothing to say of a page that is up to date.
    making.quiet = true;
  }
  if (before) before(plan, making);
  int status = makeBatch(plan, making, workers, jobs, threadFailure);
  if (after) status = after(plan, workers, status);
  leftAtExit->push_back(std::move(owned));
  return status;
}
