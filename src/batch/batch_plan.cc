#include "batch/batch_plan.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "batch/parallel_lines.h"
#include "batch/settings_digest.h"
#include "page/command_line.h"
#include "page/page_inputs.h"
#include "platform/written_file.h"
#include "text/shown_text.h"

namespace {

// The most inputs of the common options that are looked at once for all the lines.
const size_t kCommonInputs = 64;

// Scans line `planned.line` over the common options into `planned`: what it writes and what it
// names to read (their paths kept in `store`), but those of the common options, and the digest
// of its settings. The settings themselves are scanned again when the page is made: a batch of
// many lines keeps none.
void scanLine(const BatchPlan& plan, PlannedLine& planned, PlannedFiles& store) {
  planned.scanned = false;
  planned.written = Span<PlannedWrite>();
  planned.inputs = Span<KnownFile>();
  planned.common = 0;
  planned.writesOutput = planned.writesDepFile = false;
  if (planned.line.failed()) return;
  Settings settings;
  try {
    scanLineSettings(plan, planned, &settings);
  } catch (const PageError& error) {
    // The page fails with this error when it is made.
    planned.scanError.reset(new PageError(error));
    return;
  }
  planned.scanned = true;
  planned.digest = settingsDigest(settings, plan.workFolder);
  planned.writesOutput = !settings.outputPath.empty();
  planned.writesDepFile = !settings.depFilePath.empty();
  planned.written =
      store.writes.take((planned.writesOutput ? 1u : 0u) + (planned.writesDepFile ? 1u : 0u));
  size_t w = 0;
  if (planned.writesOutput) planned.written[w++].path = store.keep(nativePath(settings.outputPath));
  if (planned.writesDepFile) planned.written[w].path = store.keep(nativePath(settings.depFilePath));
  size_t shared = std::min(plan.commonInputs.size(), kCommonInputs);
  std::vector<std::string_view> inputs;
  forEachNamedInput(settings, [&](const std::string& path) {
    size_t k = 0;
    while (k < shared && plan.commonInputs[k] != path) ++k;
    if (k < shared) {
      planned.common |= uint64_t{1} << k;
    } else {
      inputs.push_back(store.keep(nativePath(convertedPath(path))));
    }
  });
  planned.inputs = store.reads.take(inputs.size());
  for (size_t k = 0; k < inputs.size(); ++k) planned.inputs[k].path = inputs[k];
}

// Examines the output that the line writes, links followed: whether it exists, and what it is.
void examineOutputOf(FileSystem& fileSystem, PlannedWrite& written, OutputTarget* target) {
  *target = examineOutput(fileSystem, std::string(written.path));
  written.exists = target->exists;
  written.status = target->status;
  if (target->path == written.path) {
    written.target.reset();
  } else {
    written.target.reset(new std::string(target->path));
  }
}

// Examines the files that the line writes, for the tables built from every line, keeping the
// key of each in `store`; lines are examined side by side, each thread with its own `files`,
// `folders` and `store`. What the output replaces is examined here once, for its page as well (not
// through the cache: the pages are written while the batch goes on; no other line writes it).
void examineWrites(FileSystem& fileSystem, PlannedLine& planned, FileReader& files,
                   FolderKeys& folders, PlannedFiles& store) {
  for (size_t w = 0; w < planned.written.size(); ++w) {
    PlannedWrite& written = planned.written[w];
    std::string path(written.path);
    if (w == 0 && planned.writesOutput) {
      OutputTarget target;
      examineOutputOf(fileSystem, written, &target);
      written.key = store.keep(writtenTargetKey(fileSystem, target, &folders));
    } else {
      written.key = store.keep(writtenFileKey(fileSystem, path, &folders));
      written.exists = fileSystem.stat(path, &written.status, nullptr);
    }
    written.hasFolder = folderOfFile(files, path, &written.folder);
  }
}

// Examines the file `input` names (a native path) for the line that names it: past the shared
// cache, as most are named by one line alone, or through it, for one that other lines name too
// (a menu file on every line, say), examined once for all of them. Its folder is looked up
// through `files`, where each thread finds the few folders again.
void examineInput(FileSystem& fileSystem, KnownFile& input, FileReader& files) {
  std::string path(input.path);
  if (input.shared) {
    input.exists = cachedFileStatus(files, path, &input.status);
  } else {
    input.exists = fileSystem.stat(path, &input.status, nullptr);
  }
  input.hasFolder = folderOfFile(files, path, &input.folder);
}

// Examines the files that the common options name to read, once for all the lines, through
// the shared cache: every page reads them.
std::vector<KnownFile> examineCommonInputs(const std::vector<std::string>& inputs,
                                           FileReader& files, std::deque<std::string>* paths) {
  std::vector<KnownFile> examined(inputs.size());
  for (size_t k = 0; k < inputs.size(); ++k) {
    paths->push_back(nativePath(convertedPath(inputs[k])));
    examined[k].path = paths->back();
    examined[k].shared = true;
    examineInput(files.cache->fileSystem, examined[k], files);
  }
  return examined;
}

// Examines the files that the line names to read apart from those of the common options.
void examineOwnInputs(FileSystem& fileSystem, PlannedLine& planned, FileReader& files) {
  for (KnownFile& input : planned.inputs) examineInput(fileSystem, input, files);
}

// Finds what the record says of the line's page: whether it was made with other settings (or
// is pending), and what it was when made. The record is only read while lines are planned.
void compareWithRecord(const BatchPlan& plan, PlannedLine& planned) {
  const RecordedFile* recorded =
      planned.writesOutput ? recordedFile(plan.record, planned.written[0].key) : nullptr;
  planned.settingsChanged =
      recorded && (recorded->kind == RecordedFile::Pending ||
                   (recorded->kind == RecordedFile::Page && recorded->settings != planned.digest));
  planned.before.reset();
  planned.hasRecord = recorded && recorded->kind == RecordedFile::Page && !planned.settingsChanged;
  if (planned.hasRecord) {
    planned.record = PageRecord{recorded->sources, recorded->identity, recorded->size,
                                recorded->modifiedNanos, recorded->lists};
  }
  // A page made with settings the record does not hold yet is recorded pending first: a run
  // stopped before it records the page leaves it to be made again.
  planned.pending = planned.writesOutput && !planned.hasRecord;
  if (planned.pending && recorded) planned.before.reset(new RecordedFile(*recorded));
}

// Examines the line, as a thread of the plan's workers does.
void examineLine(BatchPlan& plan, PlannedLine& planned, PlannedFiles& store, StatusMemo* memo,
                 FolderKeys& folders) {
  if (!planned.scanned) return;  // the page fails with its line's error when it is made
  FileReader files;
  files.cache = &plan.shared->files;
  files.memo = memo;
  examineWrites(plan.fileSystem, planned, files, folders, store);
  examineOwnInputs(plan.fileSystem, planned, files);
  compareWithRecord(plan, planned);
}

// Marks the inputs of the lines that other lines name too (a menu file on every line, say):
// those are examined once for all of them, the others by their line alone.
void markSharedInputs(BatchPlan& plan) {
  std::unordered_map<std::string_view, uint32_t> uses;
  uses.reserve(plan.lines.size() * 2);
  for (const PlannedLine& line : plan.lines) {
    for (const KnownFile& input : line.inputs) ++uses[input.path];
  }
  for (PlannedLine& line : plan.lines) {
    for (KnownFile& input : line.inputs) input.shared = uses[input.path] > 1;
  }
}

// Plans the lines `indexes` of the plan side by side, from the threads of `workers`.
// Lines `added` are pages that lists add: each names the files its list's line names, so every
// file it reads is named by another line too.
void planLines(BatchPlan& plan, const std::vector<size_t>* indexes, LineWorkers& workers,
               bool added = false) {
  size_t count = indexes ? indexes->size() : plan.lines.size();
  auto at = [&](size_t k) -> PlannedLine& { return plan.lines[indexes ? (*indexes)[k] : k]; };
  size_t threads = std::max<size_t>(workers.count(), 1);
  while (plan.files.size() < threads) plan.files.emplace_back(new PlannedFiles);
  forEachLine(workers, count,
              [&](size_t k, size_t worker) { scanLine(plan, at(k), *plan.files[worker]); });
  if (added) {
    for (size_t k = 0; k < count; ++k) {
      for (KnownFile& input : at(k).inputs) input.shared = true;
    }
  } else {
    markSharedInputs(plan);
  }
  std::vector<StatusMemo> memos(threads);
  std::vector<FolderKeys> folders(threads);
  forEachLine(workers, count, [&](size_t k, size_t worker) {
    examineLine(plan, at(k), *plan.files[worker], &memos[worker], folders[worker]);
  });
}

// The pages of the batch file's line `fileLine`, each a planned line not yet planned.
std::vector<PlannedLine> pagesOfFileLine(BatchPlan& plan, size_t fileLine, Messages& messages,
                                         PatternSearch* search, LineWorkers& workers) {
  *search = PatternSearch();
  const PatternFileLine* pattern = patternLineAt(plan, fileLine);
  if (!pattern) return {};
  SideBySide sideBySide = [&workers](size_t count, const std::function<void(size_t)>& job) {
    forEachLine(workers, count, [&job](size_t i, size_t) { job(i); });
  };
  FileSystem& fileSystem = plan.fileSystem;
  FolderLister list = [&fileSystem](const std::string& folder, std::vector<FolderEntry>* entries,
                                    std::string* reason) {
    return fileSystem.listFolder(folder, entries, reason);
  };
  std::vector<BatchLine> found =
      expandPatternLine(pattern->line, plan.name, list, messages, search, &sideBySide);
  std::vector<PlannedLine> pages(found.size());
  for (size_t k = 0; k < found.size(); ++k) {
    pages[k].line = std::move(found[k]);
    pages[k].fileLine = fileLine;
    pages[k].id = plan.nextId++;
  }
  return pages;
}

}  // namespace

BatchPlan::BatchPlan(const Settings& commonOptions, std::string batchName, FileSystem& system)
    : common(commonOptions),
      name(std::move(batchName)),
      fileSystem(system),
      shared(new SharedInputs(system)) {
  shared->batch = true;
}

const PatternFileLine* patternLineAt(const BatchPlan& plan, size_t fileLine) {
  auto found = std::lower_bound(
      plan.patternLines.begin(), plan.patternLines.end(), fileLine,
      [](const PatternFileLine& line, size_t index) { return line.index < index; });
  return found != plan.patternLines.end() && found->index == fileLine ? &*found : nullptr;
}

const std::string& originOf(const BatchPlan& plan, size_t fileLine) {
  static const std::string kNone;
  const PatternFileLine* pattern = patternLineAt(plan, fileLine);
  return pattern ? pattern->origin : kNone;
}

FileKey readKeyOf(const PlannedLine& line, size_t w) {
  const PlannedWrite& written = line.written[w];
  return fileKeyAt(written.path, written.hasFolder, written.folder);
}

OutputTarget outputOf(const PlannedLine& line) {
  OutputTarget target;
  if (!line.writesOutput || line.written.empty()) return target;
  const PlannedWrite& written = line.written[0];
  target.path = written.target ? *written.target : std::string(written.path);
  target.exists = written.exists;
  target.status = written.status;
  return target;
}

std::string linePlace(const BatchPlan& plan, const BatchLine& line) {
  return plan.name + ":" + std::to_string(line.number);
}

void scanLineSettings(const BatchPlan& plan, const PlannedLine& line, Settings* settings) {
  *settings = plan.common;
  scanBatchLine(lineArguments(line.line), settings, linePlace(plan, line.line));
}

void renewSharedInputs(BatchPlan& plan) {
  std::unique_ptr<SharedInputs> fresh(new SharedInputs(plan.fileSystem));
  fresh->batch = true;
  fresh->workFolder = plan.workFolder;
  fresh->startFolder = plan.startFolder;
  fresh->readsBeganNanos = plan.fileSystem.now();
  fresh->written = &plan.written;
  fresh->files.mapLargeFiles = plan.shared->files.mapLargeFiles;
  plan.shared = std::move(fresh);
}

void readBatchLines(BatchPlan& plan, std::string text, Messages& messages, LineWorkers& workers) {
  plan.shared->workFolder = plan.workFolder;
  plan.shared->startFolder = plan.startFolder;
  plan.text = std::move(text);
  std::vector<BatchLine> fileLines = parseBatchText(plan.text, &workers);
  plan.lines.clear();
  plan.searches.clear();
  plan.patternLines.clear();
  plan.fileLineCount = fileLines.size();
  plan.lines.reserve(fileLines.size());
  for (size_t i = 0; i < fileLines.size(); ++i) {
    PatternSearch search;
    if (!mayHoldPattern(fileLines[i])) {
      // Most lines: one page as it stands.
      plan.lines.emplace_back();
      PlannedLine& page = plan.lines.back();
      page.line = fileLines[i];
      page.fileLine = i;
      page.id = plan.nextId++;
      continue;
    }
    plan.patternLines.push_back(PatternFileLine{i, fileLines[i], std::string()});
    std::vector<PlannedLine> pages = pagesOfFileLine(plan, i, messages, &search, workers);
    for (PlannedLine& page : pages) plan.lines.push_back(std::move(page));
    if (search.pattern.empty()) continue;
    plan.searches.push_back(std::move(search));
    std::string& origin = plan.patternLines.back().origin;
    for (const std::string& arg : lineArguments(fileLines[i])) origin += arg + '\n';
  }
}

void planBatchLines(BatchPlan& plan, LineWorkers& workers) {
  // Taken before any page reads a file: a page may be made from a text read at that moment, so
  // it is dated no later.
  plan.shared->readsBeganNanos = plan.fileSystem.now();
  std::string warning;
  SideBySide sideBySide = [&workers](size_t count, const std::function<void(size_t)>& job) {
    forEachLine(workers, count, [&job](size_t i, size_t) { job(i); });
  };
  plan.record = readBatchRecord(plan.fileSystem, recordFileOf(plan.batchPath, plan.startFolder),
                                &warning, &sideBySide);
  if (!warning.empty()) {
    Messages messages;
    writeWarning(messages, warning + ": the pages are dated by their files alone", "");
  }
  if (!plan.fileSystem.realPath(".", &plan.workAbsolute)) plan.workAbsolute.clear();
  plan.recordedName = recordedBatchName(plan.batchPath, plan.workAbsolute);
  plan.commonInputs.clear();
  forEachNamedInput(plan.common,
                    [&](const std::string& path) { plan.commonInputs.push_back(path); });
  // A menu template among the common options is read by every line that names a menu.
  const std::string& menuTemplate = plan.common.menuTemplatePath;
  if (!menuTemplate.empty() && std::find(plan.commonInputs.begin(), plan.commonInputs.end(),
                                         menuTemplate) == plan.commonInputs.end()) {
    plan.commonInputs.push_back(menuTemplate);
  }
  if (plan.commonInputs.size() > kCommonInputs) plan.commonInputs.resize(kCommonInputs);
  FileReader files;
  files.cache = &plan.shared->files;
  plan.commonPaths.clear();
  plan.commonRead = examineCommonInputs(plan.commonInputs, files, &plan.commonPaths);
  planLines(plan, nullptr, workers);
}

std::vector<uint64_t> replanPatternLines(BatchPlan& plan, const std::vector<size_t>& fileLines,
                                         Messages& messages, LineWorkers& workers) {
  std::set<size_t> replanned(fileLines.begin(), fileLines.end());
  std::vector<PlannedLine> lines;
  lines.reserve(plan.lines.size());
  std::vector<size_t> toPlan;
  std::vector<uint64_t> added;
  size_t i = 0;
  // Line by line of the batch file, those whose pattern found nothing last time too.
  for (size_t fileLine = 0; fileLine < plan.fileLineCount; ++fileLine) {
    size_t end = i;
    while (end < plan.lines.size() && plan.lines[end].fileLine == fileLine) ++end;
    if (!replanned.count(fileLine)) {
      for (; i < end; ++i) lines.push_back(std::move(plan.lines[i]));
      continue;
    }
    // The pages found before, by their arguments: one found again stays as it was.
    std::map<std::vector<std::string>, size_t> before;
    for (size_t k = i; k < end; ++k) before.emplace(lineArguments(plan.lines[k].line), k);
    PatternSearch search;
    for (PlannedLine& page : pagesOfFileLine(plan, fileLine, messages, &search, workers)) {
      auto kept = !page.line.failed() ? before.find(lineArguments(page.line)) : before.end();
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
  // A line planned while the folder it writes into was missing knows its files by their paths;
  // the folder has been made since: the line is planned again, so that the checks know them as
  // the new lines know them.
  std::set<size_t> again(toPlan.begin(), toPlan.end());
  for (size_t k = 0; k < plan.lines.size(); ++k) {
    for (const PlannedWrite& written : plan.lines[k].written) {
      if (written.key.compare(0, 5, "path:") == 0 || !written.hasFolder) again.insert(k);
    }
  }
  toPlan.assign(again.begin(), again.end());
  planLines(plan, &toPlan, workers);
  return added;
}

void examineLineAgain(BatchPlan& plan, size_t i, StatusMemo* memo) {
  PlannedLine& planned = plan.lines[i];
  if (!planned.scanned) return;
  // The keys stay: the tables hold them, and what a file's folder and name are does not change
  // while the plan is kept.
  for (size_t w = 0; w < planned.written.size(); ++w) {
    PlannedWrite& written = planned.written[w];
    if (w == 0 && planned.writesOutput) {
      OutputTarget target;
      examineOutputOf(plan.fileSystem, written, &target);
    } else {
      written.exists = plan.fileSystem.stat(std::string(written.path), &written.status, nullptr);
    }
  }
  FileReader files;
  files.cache = &plan.shared->files;
  files.memo = memo;
  examineOwnInputs(plan.fileSystem, planned, files);
}

std::string absoluteInBatch(const BatchPlan& plan, const std::string& path) {
  bool absolute =
      !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
  if (absolute || plan.workAbsolute.empty()) return path;
  std::string relative = path;
  while (relative.compare(0, 2, "./") == 0 || relative.compare(0, 2, ".\\") == 0) {
    relative.erase(0, 2);
  }
  // One separator throughout: a Windows name with the \\?\ prefix takes no '/'.
  if (plan.workAbsolute.find('\\') != std::string::npos) {
    return plan.workAbsolute + '\\' + convertedPath(relative);
  }
  return plan.workAbsolute + '/' + relative;
}

void writeRecord(BatchPlan& plan) {
  std::string reason;
  if (!writeBatchRecord(plan.fileSystem, &plan.record, &reason)) {
    Messages messages;
    writeWarning(messages,
                 "can not record what the batch made in " + displayPath(plan.record.file) +
                     ": a changed option or file may not remake its pages",
                 reasonLine(reason));
  }
}

std::string recordKeyOf(BatchPlan& plan, const PlannedLine& line, size_t w, FolderKeys* folders) {
  std::string_view key = line.written[w].key;
  if (key.compare(0, 5, "path:") != 0) return std::string(key);
  return writtenFileKey(plan.fileSystem, std::string(line.written[w].path), folders);
}

const std::string& recordOriginOf(const BatchPlan& plan, const PlannedLine& line) {
  auto added = plan.added.origins.find(line.id);
  return added != plan.added.origins.end() ? added->second : originOf(plan, line.fileLine);
}

void planAddedLines(BatchPlan& plan, const std::vector<size_t>& indexes, LineWorkers& workers) {
  planLines(plan, &indexes, workers, true);
}
