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
             const AfterBatch& after) {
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
  int status = makeBatch(plan, making, workers, jobs, threadFailure);
  if (after) status = after(plan, workers, status);
  leftAtExit->push_back(std::move(owned));
  return status;
}
