#include "batch/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "batch/batch_file.h"
#include "batch/batch_patterns.h"
#include "batch/batch_report.h"
#include "batch/batch_state.h"
#include "batch/parallel_lines.h"
#include "page/command_line.h"
#include "page/make_page.h"
#include "page/page_inputs.h"
#include "page/written_files.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/standard_input.h"
#include "platform/threads.h"
#include "platform/written_file.h"
#include "text/page_error.h"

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

// What planning found out about a file a line writes: its keys (two lines that write one file;
// a line that reads it), whether it exists, and its folder.
struct PlannedWrite {
  std::string key;      ///< writtenFileKey
  std::string fileKey;  ///< fileKey, as reads look it up
  bool exists = false;
  FileStatus status;  ///< when it exists
  bool hasFolder = false;
  FileIdentity folder;
};

// What planning found out about a file a line names to read.
struct PlannedInput {
  std::string fileKey;
  bool exists = false;
  FileIdentity identity;  ///< when it exists
};

// What a line's arguments say before its page is made: the files it writes (output and
// dependency file), for finding two lines that would write the same file, and the files its
// command line names to read, which no line may write. Empty for a line whose arguments are
// wrong: its page fails with that error when it is made.
struct LinePlan {
  bool scanned = false;             ///< the line's arguments are right: `settings` holds them
  Settings settings;                ///< the common options with the line's own on top
  std::vector<std::string> writes;  ///< the output, then the dependency file
  bool writesOutput = false;
  bool writesDepFile = false;
  OutputTarget output;  ///< what the output replaces, examined before any page is made
  /// The template, the content files and the menu files, but those of the common options:
  /// bit k of `common` says that the line names the k-th of those (Batch::commonInputs).
  std::vector<std::string> inputs;
  uint64_t common = 0;
  std::vector<size_t> uses;  ///< the counters (Batch::uses) of the inputs that exist, each once
  std::vector<FileIdentity> unshared;  ///< the inputs that no other line names
  std::vector<PlannedWrite> written;   ///< for each of `writes`
  std::vector<PlannedInput> read;      ///< for each of `inputs`
  /// The status of each of `inputs` by its native path, for the page.
  std::vector<std::pair<std::string, StatResult>> known;
};

// A batch file this long (about a thousand lines) is split by the threads that make its pages.
const size_t kLongBatchText = 32 * 1024;

// The most inputs of the common options that are looked at once for all the lines.
const size_t kCommonInputs = 64;

// Where a batch line stands, as its messages name it: FILE:LINE.
std::string linePlace(const std::string& batchName, const BatchLine& line) {
  return batchName + ":" + std::to_string(line.number);
}

LinePlan planLine(const Settings& common, const std::vector<std::string>& commonInputs,
                  const BatchLine& line, const std::string& batchName) {
  LinePlan plan;
  if (!line.error.empty()) return plan;
  Settings settings = common;
  try {
    scanBatchLine(line.args, &settings, linePlace(batchName, line));
  } catch (const PageError&) {
    return plan;
  }
  plan.scanned = true;
  if (!settings.outputPath.empty()) {
    plan.writes.push_back(nativePath(settings.outputPath));
    plan.writesOutput = true;
  }
  if (!settings.depFilePath.empty()) {
    plan.writes.push_back(nativePath(settings.depFilePath));
    plan.writesDepFile = true;
  }
  forEachNamedInput(settings, [&](const std::string& path) {
    size_t k = 0;
    size_t shared = std::min(commonInputs.size(), kCommonInputs);
    while (k < shared && commonInputs[k] != path) ++k;
    if (k < shared) {
      plan.common |= uint64_t{1} << k;
    } else {
      plan.inputs.push_back(path);
    }
  });
  plan.settings = std::move(settings);
  return plan;
}

// Examines the files that the planned line `plan` writes, for the tables built from every
// line; lines are examined side by side, each thread with its own `files` and `folders`. What
// the output replaces is examined here once, for its page as well (not through the cache: the
// pages are written while the batch goes on; no other line writes it).
void examineWrites(FileSystem& fileSystem, LinePlan& plan, FileReader& files, FolderKeys& folders) {
  plan.written.resize(plan.writes.size());
  for (size_t w = 0; w < plan.writes.size(); ++w) {
    const std::string& path = plan.writes[w];
    PlannedWrite& written = plan.written[w];
    if (w == 0 && plan.writesOutput) {
      plan.output = examineOutput(fileSystem, path);
      written.key = writtenTargetKey(fileSystem, plan.output, &folders);
      written.exists = plan.output.exists;
      written.status = plan.output.status;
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

// Examines the files that the line `plan` names to read apart from those of the common
// options: for its page, past the shared cache, as most are named by this line alone.
void examineOwnInputs(FileSystem& fileSystem, LinePlan& plan, FileReader& files) {
  plan.read.resize(plan.inputs.size());
  for (size_t k = 0; k < plan.inputs.size(); ++k) {
    PlannedInput& read = plan.read[k];
    read.fileKey = fileKey(files, plan.inputs[k]);
    std::string native = nativePath(convertedPath(plan.inputs[k]));
    StatResult status;
    status.ok = fileSystem.stat(native, &status.status, &status.reason);
    read.exists = status.ok;
    if (read.exists) read.identity = status.status.identity;
    plan.known.emplace_back(std::move(native), std::move(status));
  }
}

// The refusal of each line that writes a file an earlier line writes: the later lines fail
// before anything is written, as a file made twice in one batch is a race. Two spellings of
// one file are one file ("a.html", "./a.html", "sub/../a.html", a link to it, and where the
// system says so "A.html"). A line whose dependency file is its own page is refused as a run
// of its own is.
std::vector<std::string> findDuplicateFiles(const std::vector<BatchLine>& lines,
                                            const std::vector<LinePlan>& plans) {
  std::vector<std::string> refusals(lines.size());
  // The index of the line that writes it first, by the key the line's plan holds.
  std::unordered_map<std::string_view, size_t> firstLine;
  firstLine.reserve(plans.size() * 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t w = 0; w < plans[i].writes.size(); ++w) {
      const std::string& file = plans[i].writes[w];
      auto found = firstLine.emplace(plans[i].written[w].key, i);
      if (found.second || !refusals[i].empty()) continue;
      refusals[i] = found.first->second == i
                        ? kDepFileIsInput
                        : "output file " + displayPath(file) + " is written by line " +
                              std::to_string(lines[found.first->second].number) +
                              " of the batch already";
    }
  }
  return refusals;
}

constexpr size_t kNoLine = static_cast<size_t>(-1);

struct Batch {
  Batch(const Settings& commonOptions, std::string batchName, FileSystem& fileSystem)
      : common(commonOptions), name(std::move(batchName)), shared(fileSystem) {}
  const Settings& common;
  std::string name;                          ///< the batch file as messages name it
  std::vector<BatchLine> lines;              ///< a pattern line's pages, each a line of its own
  std::vector<PatternSearch> searches;       ///< what the pattern lines searched
  BatchState state;                          ///< what the pages were made with last
  std::vector<uint64_t> digests;             ///< each line's settings, digested
  std::vector<std::string> recordedOutputs;  ///< each line's output, as its digest is recorded
  std::vector<char> settingsChanged;         ///< each line's settings differ from those recorded
  std::vector<PageOutcome> outcomes;         ///< how each page ended
  std::vector<LinePlan> plans;
  std::vector<std::string> commonInputs;  ///< the files the common options name to read
  std::vector<PlannedInput> commonRead;   ///< what planning found of each
  std::vector<std::string> refusals;
  SharedInputs shared;
  WrittenFileTable written;     ///< the files the lines that are not refused write
  std::atomic<size_t> next{0};  ///< the next line to make a page for

  // For each file named to be read (by a counter index in LinePlan::uses), the number of pages
  // still to be made that name it: counted before any page is made, then only counted down.
  std::unique_ptr<std::atomic<size_t>[]> uses;
  std::vector<FileIdentity> useFiles;  ///< the file of each counter

  // The pages done. A page's result is stored by its own thread, then `done` is set for it;
  // the reporting thread takes it only after that. It sleeps on `finished` only when the next
  // page to show is not done, saying which in `waitingFor`: a page wakes it only then, or on a
  // terminal, where the status line wants to hear of every page.
  std::vector<PageResult> results;
  std::unique_ptr<std::atomic<bool>[]> done;
  std::atomic<size_t> waitingFor{kNoLine};
  std::mutex lock;
  std::condition_variable finished;
  bool terminal = false;        ///< the status line wants to hear of every page
  BatchRound* round = nullptr;  ///< when only some lines are made, as a watch mode makes them
  size_t completed = 0;         ///< guarded by `lock`, on a terminal: pages done, in any order
  std::string lastOutput;  ///< guarded by `lock`, on a terminal: the output of the page done last
};

// Finds whether the settings of line `i` differ from those its page was made with last: the
// record is only read while lines are planned.
void compareSettings(Batch& batch, size_t i) {
  const LinePlan& plan = batch.plans[i];
  batch.digests[i] = settingsDigest(plan.settings, batch.shared.workFolder);
  batch.recordedOutputs[i] = nativePath(plan.settings.outputPath);
  batch.settingsChanged[i] =
      settingsChangedSince(batch.state, batch.recordedOutputs[i], batch.digests[i]);
}

// Plans every line and examines its files, from the threads of `workers`.
void planLines(Batch& batch, const Settings& common, LineWorkers& workers) {
  batch.commonInputs.clear();
  forEachNamedInput(common, [&](const std::string& path) { batch.commonInputs.push_back(path); });
  if (batch.commonInputs.size() > kCommonInputs) batch.commonInputs.resize(kCommonInputs);
  {
    FileReader files;
    files.cache = &batch.shared.files;
    batch.commonRead = examineCommonInputs(batch.commonInputs, files);
  }
  size_t count = batch.lines.size();
  batch.plans.resize(count);
  batch.digests.resize(count);
  batch.recordedOutputs.resize(count);
  batch.settingsChanged.assign(count, 0);
  batch.outcomes.assign(count, PageOutcome::Failed);
  std::vector<StatusMemo> memos(std::max<size_t>(workers.count(), 1));
  std::vector<FolderKeys> folders(memos.size());
  forEachLine(workers, count, [&](size_t i, size_t worker) {
    LinePlan& plan = batch.plans[i];
    plan = planLine(common, batch.commonInputs, batch.lines[i], batch.name);
    if (!plan.scanned) return;  // the page fails with its line's error when it is made
    FileReader files;
    files.cache = &batch.shared.files;
    files.memo = &memos[worker];
    examineWrites(batch.shared.fileSystem, plan, files, folders[worker]);
    examineOwnInputs(batch.shared.fileSystem, plan, files);
    compareSettings(batch, i);
  });
}

// The files that only one line names are read by its page alone, past the shared cache: they
// are neither added to it nor let go from it.
void keepUnsharedApart(Batch& batch, const std::vector<size_t>& counts) {
  for (LinePlan& plan : batch.plans) {
    size_t kept = 0;
    for (size_t counter : plan.uses) {
      if (counts[counter] == 1) {
        plan.unshared.push_back(batch.useFiles[counter]);
      } else {
        plan.uses[kept++] = counter;
      }
    }
    plan.uses.resize(kept);
  }
}

// Counts, for each file that a line's command line names, the pages that name it; its text is
// let go once no page still to be made names it. (A file that an include tag names stays, as
// any page may include it.)
void countUses(Batch& batch) {
  std::unordered_map<FileIdentity, size_t, FileIdentityHash> counters;
  std::vector<size_t> counts;
  auto counterOf = [&](const FileIdentity& identity) {
    auto counter = counters.emplace(identity, counts.size()).first;
    if (counter->second == counts.size()) {
      counts.push_back(0);
      batch.useFiles.push_back(identity);
    }
    return counter->second;
  };
  std::vector<size_t> commonCounters;
  for (const PlannedInput& read : batch.commonRead) {
    commonCounters.push_back(read.exists ? counterOf(read.identity) : kNoLine);
  }
  for (LinePlan& plan : batch.plans) {
    // A file the line names twice is one use.
    auto use = [&](size_t counter) {
      if (std::find(plan.uses.begin(), plan.uses.end(), counter) != plan.uses.end()) return;
      ++counts[counter];
      plan.uses.push_back(counter);
    };
    for (size_t k = 0; k < commonCounters.size(); ++k) {
      if ((plan.common >> k & 1) != 0 && commonCounters[k] != kNoLine) use(commonCounters[k]);
    }
    for (const PlannedInput& read : plan.read) {
      if (read.exists) use(counterOf(read.identity));
    }
  }
  batch.uses.reset(new std::atomic<size_t>[counts.size()]);
  for (size_t i = 0; i < counts.size(); ++i) batch.uses[i].store(counts[i]);
  keepUnsharedApart(batch, counts);
}

// A page is done: the texts that no page still to be made names are let go. The page that
// counts a file's last use lets it go, without a lock.
void releaseTexts(Batch& batch, const LinePlan& plan) {
  for (size_t counter : plan.uses) {
    if (batch.uses[counter].fetch_sub(1, std::memory_order_acq_rel) == 1) {
      forgetFileText(batch.shared.files, batch.useFiles[counter]);
    }
  }
}

// The message for a line whose output or dependency file is a file that a line reads.
const char* writtenFileMessage(const LinePlan& plan, size_t write) {
  return plan.writesDepFile && write + 1 == plan.writes.size() ? kDepFileIsInput : kOutputIsInput;
}

// The files that the lines name to read, by the key of their folder and name and by identity,
// each with the first line that names it.
struct InputTables {
  std::unordered_map<std::string_view, size_t> byKey;  ///< keys held by the lines' plans
  std::unordered_map<FileIdentity, size_t, FileIdentityHash> byIdentity;
};

InputTables indexInputs(const Batch& batch) {
  InputTables tables;
  tables.byKey.reserve(batch.plans.size() * 2);
  tables.byIdentity.reserve(batch.plans.size() * 2);
  auto note = [&](const PlannedInput& read, size_t i) {
    auto byKey = tables.byKey.emplace(read.fileKey, i).first;
    byKey->second = std::min(byKey->second, i);
    if (read.exists) {
      auto byIdentity = tables.byIdentity.emplace(read.identity, i).first;
      byIdentity->second = std::min(byIdentity->second, i);
    }
  };
  std::vector<size_t> firstUse(batch.commonInputs.size(), kNoLine);
  for (size_t i = 0; i < batch.plans.size(); ++i) {
    for (size_t k = 0; k < firstUse.size(); ++k) {
      if ((batch.plans[i].common >> k & 1) != 0 && firstUse[k] == kNoLine) firstUse[k] = i;
    }
    for (const PlannedInput& read : batch.plans[i].read) note(read, i);
  }
  for (size_t k = 0; k < firstUse.size(); ++k) {
    if (firstUse[k] != kNoLine) note(batch.commonRead[k], firstUse[k]);
  }
  return tables;
}

// Lists the files that every line writes (the lines still to be refused among them), with
// the index of each line's first file in the table.
std::vector<size_t> listWrittenFiles(Batch& batch) {
  WrittenFileTable& table = batch.written;
  table.byKey.reserve(batch.plans.size() * 2);
  table.files.reserve(batch.plans.size() * 2);
  table.byIdentity.reserve(batch.plans.size() * 2);
  std::vector<size_t> firstFile(batch.plans.size() + 1);
  for (size_t i = 0; i < batch.plans.size(); ++i) {
    const LinePlan& plan = batch.plans[i];
    firstFile[i] = table.files.size();
    for (size_t w = 0; w < plan.writes.size(); ++w) {
      const PlannedWrite& planned = plan.written[w];
      WrittenFile written;
      written.line = batch.lines[i].number;
      if (planned.exists) written.identity = planned.status.identity;
      written.message = writtenFileMessage(plan, w);
      written.path = plan.writes[w];
      size_t index = table.files.size();
      table.files.push_back(std::move(written));
      if (planned.exists) table.byIdentity.emplace(planned.status.identity, index);
      table.byKey.emplace(planned.fileKey, index);
      if (planned.hasFolder) table.folders.insert(planned.folder);
    }
  }
  firstFile[batch.plans.size()] = batch.written.files.size();
  return firstFile;
}

// Refuses each line that writes a file that another line's command line names to read; then
// takes the files of every refused line out of the table of written files: a refused line
// writes nothing, so its files may be read.
void refuseWrittenInputs(Batch& batch, const InputTables& inputs,
                         const std::vector<size_t>& firstFile, LineWorkers& workers) {
  const auto& inputKeys = inputs.byKey;
  const auto& inputIdentities = inputs.byIdentity;
  forEachLine(workers, batch.plans.size(), [&](size_t i, size_t) {
    const LinePlan& plan = batch.plans[i];
    if (!batch.refusals[i].empty()) return;
    for (size_t w = 0; w < plan.writes.size(); ++w) {
      const PlannedWrite& planned = plan.written[w];
      auto byKey = inputKeys.find(planned.fileKey);
      auto byIdentity =
          planned.exists ? inputIdentities.find(planned.status.identity) : inputIdentities.end();
      size_t reader = byKey != inputKeys.end()              ? byKey->second
                      : byIdentity != inputIdentities.end() ? byIdentity->second
                                                            : batch.plans.size();
      // A line's own inputs are checked as a page alone checks them.
      if (reader != batch.plans.size() && reader != i) {
        batch.refusals[i] = std::string(writtenFileMessage(plan, w)) + "\n" +
                            hintLine("line " + std::to_string(batch.lines[reader].number) +
                                     " of the batch reads " + displayPath(plan.writes[w]));
        return;
      }
    }
  });
  WrittenFileTable& table = batch.written;
  for (size_t i = 0; i < batch.plans.size(); ++i) {
    if (batch.refusals[i].empty()) continue;
    for (size_t k = firstFile[i]; k < firstFile[i + 1]; ++k) {
      auto byIdentity = table.byIdentity.find(table.files[k].identity);
      if (byIdentity != table.byIdentity.end() && byIdentity->second == k) {
        table.byIdentity.erase(byIdentity);
      }
      auto byKey = table.byKey.find(batch.plans[i].written[k - firstFile[i]].fileKey);
      if (byKey != table.byKey.end() && byKey->second == k) table.byKey.erase(byKey);
    }
  }
  batch.shared.written = &table;
}

// Finds the lines to refuse and counts the uses of every file, before any page is made: the
// four tables that do not need each other are built side by side.
void checkLines(Batch& batch, LineWorkers& workers) {
  InputTables inputs;
  std::vector<size_t> firstFile;
  forEachLine(workers, 4, [&](size_t task, size_t) {
    if (task == 0) batch.refusals = findDuplicateFiles(batch.lines, batch.plans);
    if (task == 1) inputs = indexInputs(batch);
    if (task == 2) countUses(batch);
    if (task == 3) firstFile = listWrittenFiles(batch);
  });
  refuseWrittenInputs(batch, inputs, firstFile, workers);
}

// Hands the page's result to the reporting thread, and wakes it if it waits for this page.
void publishResult(Batch& batch, size_t i, PageOutcome outcome, Page& page) {
  PageResult& result = batch.results[i];
  result.outcome = outcome;
  result.outputPath = page.settings.outputPath;
  result.messages = std::move(page.messages);
  result.done = true;
  if (batch.terminal) {
    std::lock_guard<std::mutex> hold(batch.lock);
    ++batch.completed;
    batch.lastOutput = page.settings.outputPath;
    batch.done[i].store(true);
    batch.finished.notify_one();
    return;
  }
  // Either this thread sees that the reporting thread waits for the page, or that thread sees
  // the page done before it sleeps (both sequentially consistent).
  batch.done[i].store(true);
  if (batch.waitingFor.load() == i) {
    std::lock_guard<std::mutex> hold(batch.lock);
    batch.finished.notify_one();
  }
}

// Shows the pages' blocks as they are done, each whole and in the order of the lines, until
// every page is shown.
void reportPages(Batch& batch, BatchReport& report) {
  size_t shown = 0, seen = 0;
  std::string lastOutput;
  while (shown < batch.lines.size()) {
    if (!batch.done[shown].load()) {
      std::unique_lock<std::mutex> hold(batch.lock);
      if (batch.terminal) {
        batch.finished.wait(hold,
                            [&] { return batch.done[shown].load() || batch.completed != seen; });
      } else {
        batch.waitingFor.store(shown);
        batch.finished.wait(hold, [&] { return batch.done[shown].load(); });
        batch.waitingFor.store(kNoLine);
      }
      seen = batch.completed;
      lastOutput = batch.lastOutput;
    }
    std::vector<PageResult> ready;
    for (; shown < batch.lines.size() && batch.done[shown].load(); ++shown) {
      ready.push_back(std::move(batch.results[shown]));
    }
    for (const PageResult& result : ready) showPageResult(report, result);
    showProgress(report, seen, lastOutput);
  }
}

// Tells the round what the page of line `i` was made from, and how it ended. The sources of
// each line are its own; the rest is guarded.
void noteRoundPage(Batch& batch, size_t i, Page& page, PageOutcome outcome) {
  BatchRound& round = *batch.round;
  // A page that failed while it was made may not have walked all its files: a missing one it
  // includes is one of them, and its coming is a change.
  if (outcome == PageOutcome::Failed && !page.sources.inputPath.empty()) {
    completeSources(page.files, page.sources);
  }
  const LinePlan& plan = batch.plans[i];
  std::vector<MadeFrom>& from = round.sources[i];
  for (size_t k = 0; k < batch.commonInputs.size(); ++k) {
    if (plan.common & (uint64_t{1} << k))
      from.push_back(MadeFrom{batch.commonInputs[k], false, false, {}});
  }
  for (const std::string& path : plan.inputs) from.push_back(MadeFrom{path, false, false, {}});
  for (const SourceFile& file : page.sources.files) {
    from.push_back(MadeFrom{file.path, true, file.exists, file.status});
  }
  std::lock_guard<std::mutex> hold(batch.lock);
  if (outcome == PageOutcome::Made) round.madeOutputs.push_back(page.settings.outputPath);
  if (outcome != PageOutcome::Failed) return;
  std::string text;
  for (const MessageChunk& chunk : page.messages.chunks) {
    if (chunk.stream == Stream::Err && !chunk.progress) text += chunk.text;
  }
  round.failures.push_back(FailedPage{i, page.settings.outputPath, text});
}

// True when this run makes the page of line `i`: a round makes the lines it selects.
bool isMade(const Batch& batch, size_t i) {
  return !batch.round || !batch.round->selected || batch.round->selected(i);
}

void makeBatchPage(Batch& batch, size_t i, StatusMemo* memo) {
  const BatchLine& line = batch.lines[i];
  if (!isMade(batch, i)) {
    batch.results[i].skipped = true;
    Page none;
    publishResult(batch, i, PageOutcome::UpToDate, none);
    return;
  }
  Page page;
  page.shared = &batch.shared;
  page.files.memo = memo;
  page.messages.direct = false;
  page.files.line = line.number;
  page.settingsChanged = batch.settingsChanged[i] != 0;
  PageOutcome outcome;
  if (!line.error.empty()) {
    page.settings = batch.common;
    writeError(page.messages, PageError::fault("can not read batch line: " + line.error));
    outcome = PageOutcome::Failed;
  } else if (!batch.refusals[i].empty()) {
    page.settings = batch.common;
    scanBatchLine(line.args, &page.settings);  // for the output's name, known to scan
    if (page.settings.verbose) writeBanner(page.messages, bannerText());
    const std::string& refusal = batch.refusals[i];
    std::string::size_type lineEnd = refusal.find('\n');
    PageError error = PageError::fault(refusal.substr(0, lineEnd));
    if (lineEnd != std::string::npos) error.because(refusal.substr(lineEnd + 1));
    writeError(page.messages, error);
    outcome = PageOutcome::Failed;
  } else {
    LinePlan& plan = batch.plans[i];
    page.outputTarget = plan.output;
    page.outputExamined = plan.writesOutput;
    for (const FileIdentity& identity : plan.unshared) {
      page.files.unshared.emplace_back(identity, ReadResult());
    }
    page.files.known = &plan.known;
    if (plan.scanned) {
      // Scanned when the line was planned.
      page.settings = std::move(plan.settings);
      outcome = makePage(page);
    } else {
      page.settings = batch.common;
      outcome = makeLinePage(page, line.args, linePlace(batch.name, line));
    }
  }
  if (outcome == PageOutcome::Failed) {
    std::string output =
        page.settings.outputPath.empty() ? "none" : displayPath(page.settings.outputPath);
    writeMessage(page.messages, Stream::Err,
                 "  batch line " + batch.name + ":" + std::to_string(line.number) + ", output " +
                     output + "\n");
  }
  if (batch.round) noteRoundPage(batch, i, page, outcome);
  releaseTexts(batch, batch.plans[i]);
  batch.outcomes[i] = outcome;
  publishResult(batch, i, outcome, page);
  // What planning made is let go with the batch, once every page is made, rather than here: a
  // thread that gives back memory another thread took waits for that thread's allocations.
  if (batch.plans[i].scanned) batch.plans[i].settings = std::move(page.settings);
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

// Starts the threads that make the pages, as many as `count` when the system started that many
// (and warns when it would not); returns how many work.
size_t startWorkers(Batch& batch, LineWorkers& workers, size_t count, const std::string& reason) {
  size_t started = std::min(workers.count(), count);
  if (started < count) {
    Messages messages;
    writeWarning(messages,
                 "only " + std::to_string(started) + " of " + std::to_string(count) +
                     " threads could be started",
                 reasonLine(reason));
  }
  if (started > 0) workers.start([&batch](size_t) { work(batch); });
  return started;
}

// The lines of the batch file's text, each pattern line's pages in its place.
std::vector<BatchLine> expandLines(Batch& batch, std::vector<BatchLine> lines,
                                   LineWorkers& workers) {
  Messages messages;
  FolderLister list = [](const std::string& folder, std::vector<FolderEntry>* entries,
                         std::string* reason) { return listFolder(folder, entries, reason); };
  SideBySide sideBySide = [&workers](size_t count, const std::function<void(size_t)>& job) {
    forEachLine(workers, count, [&job](size_t i, size_t) { job(i); });
  };
  return expandPatternLines(std::move(lines), batch.name, list, messages, &batch.searches,
                            &sideBySide);
}

// Records what each page that was made or found up to date was made with; a page that failed
// keeps what its older output was made with.
void recordSettings(Batch& batch) {
  for (size_t i = 0; i < batch.lines.size(); ++i) {
    if (batch.outcomes[i] == PageOutcome::Failed || batch.recordedOutputs[i].empty()) continue;
    recordDigest(&batch.state, batch.recordedOutputs[i], batch.digests[i]);
  }
  std::string reason;
  if (!writeBatchState(batch.shared.fileSystem, batch.state, &reason)) {
    Messages messages;
    writeWarning(messages,
                 std::string("can not record the pages' settings in ") + kBatchStateFile +
                     ": a changed option may not remake its pages",
                 reasonLine(reason));
  }
}

// Tells the round what the batch found before any page is made: its lines, the files they
// write and the folders its pattern lines searched.
void startRound(Batch& batch) {
  BatchRound& round = *batch.round;
  round.read = true;
  round.lines = batch.lines.size();
  round.sources.assign(batch.lines.size(), {});
  for (size_t i = 0; i < batch.lines.size(); ++i) {
    if (!batch.refusals[i].empty()) continue;
    for (const std::string& path : batch.plans[i].writes) round.outputs.push_back(path);
  }
  for (const PatternSearch& search : batch.searches) {
    for (const std::string& folder : search.folders) round.searchedFolders.push_back(folder);
  }
}

// The end of the report: in a quiet round, nothing when no page was made and none failed.
int finishReport(Batch& batch, BatchReport& report) {
  if (batch.round) {
    batch.round->made = report.made;
    batch.round->failed = report.failed;
    if (batch.round->quiet && report.made == 0 && report.failed == 0) {
      clearBatchStatus(report);
      return 0;
    }
  }
  return finishBatchReport(report);
}

// The batches left to the system to let go when the process ends (held here, so they are not
// lost memory): a run that ends with its batch leaves it, as the system drops a process's
// memory at once, while giving back every line's plan piece by piece takes longer than many a
// no-op batch. The rounds of a watch mode let theirs go.
std::vector<std::unique_ptr<Batch>>* leftAtExit = new std::vector<std::unique_ptr<Batch>>;

// Lets `batch` go, or leaves it for the end of the process when this run ends with it.
void finishWith(std::unique_ptr<Batch> batch) {
  if (!batch->round) leftAtExit->push_back(std::move(batch));
}

}  // namespace

int runBatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
             BatchRound* round) {
  auto owned = std::make_unique<Batch>(
      common, run.batchPath == "-" ? "standard input" : displayPath(run.batchPath), fileSystem);
  Batch& batch = *owned;
  batch.round = round;
  std::string text, reason;
  if (!readBatchFile(fileSystem, run.batchPath, &text, &reason)) {
    Messages messages;
    reportUsageError(messages,
                     PageError::usage("can not read batch file " + batch.name + ": " + reason));
    return 1;
  }
  batch.shared.workFolder = run.workFolder;
  batch.shared.startFolder = run.startFolder;
  size_t jobs = run.jobs > 0 ? static_cast<size_t>(run.jobs) : processorCount();
  // The threads are kept from the first step that needs them to the last page; a long batch
  // file is split by them already, and a pattern line's folders are listed by them.
  LineWorkers workers;
  std::string threadFailure;
  bool mayHoldPattern = text.find('*') != std::string::npos;
  if (jobs > 1 && (text.size() >= kLongBatchText || mayHoldPattern)) {
    workers.hire(jobs, &threadFailure);
  }
  batch.lines = expandLines(batch, parseBatchText(text, &workers), workers);
  batch.shared.batch = true;
  size_t threads = batch.lines.size() <= 1 ? 1 : jobs;
  threads = std::min(threads, std::max<size_t>(batch.lines.size(), 1));
  // Taken before any page reads a file: a page may be made from a text read at that moment, so
  // it is dated no later.
  batch.shared.readsBeganNanos = fileSystem.now();
  batch.state = readBatchState(fileSystem);
  if (threads > 1) workers.hire(threads, &threadFailure);
  planLines(batch, common, workers);
  checkLines(batch, workers);
  if (round) startRound(batch);
  batch.results.resize(batch.lines.size());
  batch.done.reset(new std::atomic<bool>[batch.lines.size()]);
  for (size_t i = 0; i < batch.lines.size(); ++i) batch.done[i].store(false);
  size_t made = 0;
  for (size_t i = 0; i < batch.lines.size(); ++i) made += isMade(batch, i) ? 1u : 0u;
  BatchReport report = startBatchReport(made, common.verbose);
  batch.terminal = report.terminal;

  std::string firstPage = report.terminal && !batch.lines.empty() ? plannedPage(batch, 0) : "";
  size_t started = threads > 1 ? startWorkers(batch, workers, threads, threadFailure) : 0;
  if (started == 0) {
    // One page at a time (also when no thread could be started): each is made and shown here,
    // in order.
    StatusMemo memo;
    for (size_t i = 0; i < batch.lines.size(); ++i) {
      // The status line names the page being made: a slow one is seen while it is made.
      if (report.terminal) showProgress(report, i, plannedPage(batch, i));
      makeBatchPage(batch, i, &memo);
      showPageResult(report, batch.results[i]);
      showProgress(report, i + 1, batch.results[i].outputPath);
      batch.results[i] = PageResult();
    }
    recordSettings(batch);
    int status = finishReport(batch, report);
    finishWith(std::move(owned));
    return status;
  }
  if (!batch.lines.empty()) showProgress(report, 0, firstPage);

  // Each page's block is shown whole, in the order of the lines, whichever page ends first.
  reportPages(batch, report);
  workers.wait();
  recordSettings(batch);
  int status = finishReport(batch, report);
  finishWith(std::move(owned));
  return status;
}
