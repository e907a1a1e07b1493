#include "batch/batch_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "batch/line_checks.h"
#include "batch/parallel_lines.h"
#include "page/command_line.h"
#include "page/page_inputs.h"
#include "platform/written_file.h"

namespace {

// The most inputs of the common options that are looked at once for all the lines.
const size_t kCommonInputs = 64;

// Scans line `planned.line` over the common options into `planned`: what it writes and what it
// names to read, but those of the common options.
void scanLine(const BatchPlan& plan, PlannedLine& planned) {
  planned.scanned = false;
  planned.writes.clear();
  planned.inputs.clear();
  planned.common = 0;
  planned.writesOutput = planned.writesDepFile = false;
  if (!planned.line.error.empty()) return;
  planned.settings = plan.common;
  try {
    scanBatchLine(planned.line.args, &planned.settings, linePlace(plan, planned.line));
  } catch (const PageError& error) {
    // The page fails with this error when it is made, its output named as far as the line was
    // read.
    planned.scanError = error;
    return;
  }
  planned.scanned = true;
  const Settings& settings = planned.settings;
  if (!settings.outputPath.empty()) {
    planned.writes.push_back(nativePath(settings.outputPath));
    planned.writesOutput = true;
  }
  if (!settings.depFilePath.empty()) {
    planned.writes.push_back(nativePath(settings.depFilePath));
    planned.writesDepFile = true;
  }
  size_t shared = std::min(plan.commonInputs.size(), kCommonInputs);
  forEachNamedInput(settings, [&](const std::string& path) {
    size_t k = 0;
    while (k < shared && plan.commonInputs[k] != path) ++k;
    if (k < shared) {
      planned.common |= uint64_t{1} << k;
    } else {
      planned.inputs.push_back(path);
    }
  });
}

// Examines the files that the line writes, for the tables built from every line; lines are
// examined side by side, each thread with its own `files` and `folders`. What the output
// replaces is examined here once, for its page as well (not through the cache: the pages are
// written while the batch goes on; no other line writes it).
void examineWrites(FileSystem& fileSystem, PlannedLine& planned, FileReader& files,
                   FolderKeys& folders) {
  planned.written.assign(planned.writes.size(), PlannedWrite());
  for (size_t w = 0; w < planned.writes.size(); ++w) {
    const std::string& path = planned.writes[w];
    PlannedWrite& written = planned.written[w];
    if (w == 0 && planned.writesOutput) {
      planned.output = examineOutput(fileSystem, path);
      written.key = writtenTargetKey(fileSystem, planned.output, &folders);
      written.exists = planned.output.exists;
      written.status = planned.output.status;
    } else {
      written.key = writtenFileKey(fileSystem, path, &folders);
      written.exists = fileSystem.stat(path, &written.status, nullptr);
    }
    written.fileKey = fileKey(files, path);
    written.hasFolder = folderOfFile(files, path, &written.folder);
  }
}

// Examines the files that the common options name to read, once for all the lines, through
// the shared cache: every page reads them.
std::vector<PlannedInput> examineCommonInputs(const std::vector<std::string>& inputs,
                                              FileReader& files) {
  std::vector<PlannedInput> examined(inputs.size());
  for (size_t k = 0; k < inputs.size(); ++k) {
    PlannedInput& read = examined[k];
    read.fileKey = fileKey(files, inputs[k]);
    FileStatus status;
    read.exists = cachedFileStatus(files, inputs[k], &status);
    if (read.exists) read.identity = status.identity;
  }
  return examined;
}

// Examines the files that the line names to read apart from those of the common options: for
// its page, past the shared cache, as most are named by this line alone.
void examineOwnInputs(FileSystem& fileSystem, PlannedLine& planned, FileReader& files) {
  planned.read.assign(planned.inputs.size(), PlannedInput());
  planned.known.clear();
  for (size_t k = 0; k < planned.inputs.size(); ++k) {
    PlannedInput& read = planned.read[k];
    read.fileKey = fileKey(files, planned.inputs[k]);
    std::string native = nativePath(convertedPath(planned.inputs[k]));
    StatResult status;
    status.ok = fileSystem.stat(native, &status.status, &status.reason);
    read.exists = status.ok;
    if (read.exists) read.identity = status.status.identity;
    planned.known.emplace_back(std::move(native), std::move(status));
  }
}

// Finds whether the line's settings differ from those its page was made with last: the record
// is only read while lines are planned.
void compareSettings(const BatchPlan& plan, PlannedLine& planned) {
  planned.digest = settingsDigest(planned.settings, plan.workFolder);
  planned.recordedOutput = nativePath(planned.settings.outputPath);
  planned.settingsChanged =
      settingsChangedSince(plan.state, planned.recordedOutput, planned.digest);
}

// Scans and examines the line, as a thread of the plan's workers does.
void planLine(BatchPlan& plan, PlannedLine& planned, StatusMemo* memo, FolderKeys& folders) {
  scanLine(plan, planned);
  if (!planned.scanned) return;  // the page fails with its line's error when it is made
  FileReader files;
  files.cache = &plan.shared->files;
  files.memo = memo;
  examineWrites(plan.fileSystem, planned, files, folders);
  examineOwnInputs(plan.fileSystem, planned, files);
  compareSettings(plan, planned);
}

// Plans the lines `indexes` of the plan side by side, from the threads of `workers`.
void planLines(BatchPlan& plan, const std::vector<size_t>* indexes, LineWorkers& workers) {
  size_t count = indexes ? indexes->size() : plan.lines.size();
  std::vector<StatusMemo> memos(std::max<size_t>(workers.count(), 1));
  std::vector<FolderKeys> folders(memos.size());
  forEachLine(workers, count, [&](size_t k, size_t worker) {
    planLine(plan, plan.lines[indexes ? (*indexes)[k] : k], &memos[worker], folders[worker]);
  });
}

// The pages of the batch file's line `fileLine`, each a planned line not yet planned.
std::vector<PlannedLine> pagesOfFileLine(BatchPlan& plan, size_t fileLine, Messages& messages,
                                         PatternSearch* search, LineWorkers& workers) {
  SideBySide sideBySide = [&workers](size_t count, const std::function<void(size_t)>& job) {
    forEachLine(workers, count, [&job](size_t i, size_t) { job(i); });
  };
  FileSystem& fileSystem = plan.fileSystem;
  FolderLister list = [&fileSystem](const std::string& folder, std::vector<FolderEntry>* entries,
                                    std::string* reason) {
    return fileSystem.listFolder(folder, entries, reason);
  };
  std::vector<BatchLine> found = expandPatternLine(plan.fileLines[fileLine], plan.name, list,
                                                   messages, search, &sideBySide);
  std::vector<PlannedLine> pages(found.size());
  for (size_t k = 0; k < found.size(); ++k) {
    pages[k].line = std::move(found[k]);
    pages[k].fileLine = fileLine;
    pages[k].id = plan.nextId++;
  }
  return pages;
}

}  // namespace

BatchPlan::BatchPlan(const Settings& commonOptions, std::string batchName, FileSystem& files)
    : common(commonOptions),
      name(std::move(batchName)),
      fileSystem(files),
      shared(new SharedInputs(files)) {
  shared->batch = true;
}

std::string linePlace(const BatchPlan& plan, const BatchLine& line) {
  return plan.name + ":" + std::to_string(line.number);
}

void renewSharedInputs(BatchPlan& plan) {
  std::unique_ptr<SharedInputs> fresh(new SharedInputs(plan.fileSystem));
  fresh->batch = true;
  fresh->workFolder = plan.workFolder;
  fresh->startFolder = plan.startFolder;
  fresh->readsBeganNanos = plan.fileSystem.now();
  fresh->written = &plan.written;
  plan.shared = std::move(fresh);
}

void readBatchLines(BatchPlan& plan, const std::string& text, Messages& messages,
                    LineWorkers& workers) {
  plan.shared->workFolder = plan.workFolder;
  plan.shared->startFolder = plan.startFolder;
  plan.fileLines = parseBatchText(text, &workers);
  plan.lines.clear();
  plan.searches.clear();
  for (size_t i = 0; i < plan.fileLines.size(); ++i) {
    PatternSearch search;
    std::vector<PlannedLine> pages = pagesOfFileLine(plan, i, messages, &search, workers);
    for (PlannedLine& page : pages) plan.lines.push_back(std::move(page));
    if (!search.pattern.empty()) plan.searches.push_back(std::move(search));
  }
}

void planBatchLines(BatchPlan& plan, LineWorkers& workers) {
  // Taken before any page reads a file: a page may be made from a text read at that moment, so
  // it is dated no later.
  plan.shared->readsBeganNanos = plan.fileSystem.now();
  plan.state = readBatchState(plan.fileSystem);
  plan.commonInputs.clear();
  forEachNamedInput(plan.common,
                    [&](const std::string& path) { plan.commonInputs.push_back(path); });
  if (plan.commonInputs.size() > kCommonInputs) plan.commonInputs.resize(kCommonInputs);
  FileReader files;
  files.cache = &plan.shared->files;
  plan.commonRead = examineCommonInputs(plan.commonInputs, files);
  planLines(plan, nullptr, workers);
  checkLines(plan, workers);
}

std::vector<uint64_t> replanPatternLines(BatchPlan& plan, const std::vector<size_t>& fileLines,
                                         Messages& messages, LineWorkers& workers) {
  std::set<size_t> replanned(fileLines.begin(), fileLines.end());
  std::vector<PlannedLine> lines;
  lines.reserve(plan.lines.size());
  std::vector<size_t> toPlan;
  std::vector<uint64_t> added;
  size_t i = 0;
  while (i < plan.lines.size()) {
    size_t fileLine = plan.lines[i].fileLine;
    size_t end = i;
    while (end < plan.lines.size() && plan.lines[end].fileLine == fileLine) ++end;
    if (!replanned.count(fileLine)) {
      for (; i < end; ++i) lines.push_back(std::move(plan.lines[i]));
      continue;
    }
    // The pages found before, by their arguments: one found again stays as it was.
    std::map<std::vector<std::string>, size_t> before;
    for (size_t k = i; k < end; ++k) before.emplace(plan.lines[k].line.args, k);
    PatternSearch search;
    for (PlannedLine& page : pagesOfFileLine(plan, fileLine, messages, &search, workers)) {
      auto kept = page.line.error.empty() ? before.find(page.line.args) : before.end();
      if (kept != before.end()) {
        lines.push_back(std::move(plan.lines[kept->second]));
        before.erase(kept);
        continue;
      }
      added.push_back(page.id);
      toPlan.push_back(lines.size());
      lines.push_back(std::move(page));
    }
    for (PatternSearch& known : plan.searches) {
      if (known.line == search.line) known = search;
    }
    i = end;
  }
  plan.lines = std::move(lines);
  planLines(plan, &toPlan, workers);
  checkLines(plan, workers);
  return added;
}

void examineLineAgain(BatchPlan& plan, size_t i, StatusMemo* memo) {
  PlannedLine& planned = plan.lines[i];
  if (!planned.scanned) return;
  // The keys stay: the tables hold them, and what a file's folder and name are does not change
  // while the plan is kept.
  for (size_t w = 0; w < planned.writes.size(); ++w) {
    PlannedWrite& written = planned.written[w];
    if (w == 0 && planned.writesOutput) {
      planned.output = examineOutput(plan.fileSystem, planned.writes[w]);
      written.exists = planned.output.exists;
      written.status = planned.output.status;
    } else {
      written.exists = plan.fileSystem.stat(planned.writes[w], &written.status, nullptr);
    }
  }
  FileReader files;
  files.cache = &plan.shared->files;
  files.memo = memo;
  examineOwnInputs(plan.fileSystem, planned, files);
}
