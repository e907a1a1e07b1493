#include "driver/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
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

// What a line's arguments say before its page is made: the files it writes (output and
// dependency file), for finding two lines that would write the same file, and the files its
// command line names to read, which no line may write. Empty for a line whose arguments are
// wrong: its page fails with that error when it is made.
struct LinePlan {
  std::vector<std::string> writes;  ///< the output, then the dependency file
  bool writesOutput = false;
  bool writesDepFile = false;
  OutputTarget output;              ///< what the output replaces, examined before any page is made
  std::vector<std::string> inputs;  ///< the template, the content files and the menu files
  std::vector<FileIdentity> kept;   ///< the inputs that exist, each once
};

LinePlan planLine(const Settings& common, const BatchLine& line) {
  LinePlan plan;
  Settings settings = common;
  if (!line.error.empty()) return plan;
  try {
    scanBatchLine(line.args, &settings);
  } catch (const PageError&) {
    return plan;
  }
  if (!settings.outputPath.empty()) {
    plan.writes.push_back(nativePath(settings.outputPath));
    plan.writesOutput = true;
  }
  if (!settings.depFilePath.empty()) {
    plan.writes.push_back(nativePath(settings.depFilePath));
    plan.writesDepFile = true;
  }
  if (!settings.inputPath.empty()) plan.inputs.push_back(settings.inputPath);
  for (const auto& entry : settings.contentFiles) plan.inputs.push_back(entry.second);
  if (!settings.menuPath.empty()) {
    plan.inputs.push_back(settings.menuPath);
    if (!settings.menuTemplatePath.empty()) plan.inputs.push_back(settings.menuTemplatePath);
  }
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

}  // namespace

struct BatchPlanMemo {
  std::vector<BatchLine> lines;
  std::vector<LinePlan> plans;
  std::vector<std::string> refusals;
  WrittenFileTable written;
  std::vector<size_t> firstWritten;  ///< by line: the index of its first file in `written`
};

namespace {

struct Batch {
  Batch(const Settings& common, std::string name, FileSystem& fileSystem)
      : common(common), name(std::move(name)), shared(fileSystem) {}
  const Settings& common;
  std::string name;  ///< the batch file as messages name it
  std::vector<BatchLine> lines;
  std::vector<LinePlan> plans;
  std::vector<std::string> refusals;
  SharedInputs shared;
  WrittenFileTable written;     ///< the files the lines that are not refused write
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

  BatchRound* round = nullptr;  ///< when the batch is made again in part
  std::vector<size_t> index;    ///< with `round`: each line's index in the batch file
};

// The identity of the file `path` names to be read, when it exists.
bool identityOf(Batch& batch, const std::string& path, FileIdentity* identity) {
  StatResult stat = cachedStatus(batch.shared.files, nativePath(convertedPath(path)));
  if (stat.ok) *identity = stat.status.identity;
  return stat.ok;
}

// Counts, for each file that a line's command line names, the pages that name it; its text is
// let go once no page still to be made names it. (A file that an include tag names stays, as
// any page may include it.)
void countUses(Batch& batch) {
  for (LinePlan& plan : batch.plans) {
    std::set<FileIdentity> named;
    for (const std::string& path : plan.inputs) {
      FileIdentity identity;
      if (identityOf(batch, path, &identity) && named.insert(identity).second) {
        plan.kept.push_back(identity);
        ++batch.uses[identity];
      }
    }
  }
}

// A page is done: the texts that no page still to be made names are let go.
void releaseTexts(Batch& batch, const LinePlan& plan) {
  std::lock_guard<std::mutex> hold(batch.usesLock);
  for (const FileIdentity& identity : plan.kept) {
    auto found = batch.uses.find(identity);
    if (found != batch.uses.end() && --found->second == 0) {
      forgetFileText(batch.shared.files, identity);
      batch.uses.erase(found);
    }
  }
}

// The message for a line whose output or dependency file is a file that a line reads.
const char* writtenFileMessage(const LinePlan& plan, size_t write) {
  return plan.writesDepFile && write + 1 == plan.writes.size() ? kDepFileIsInput : kOutputIsInput;
}

// Refuses each line that writes a file that a line's command line names to read, before
// anything is written; and lists the files that the other lines write, which no page may read.
void refuseWrittenInputs(Batch& batch) {
  FileReader files;
  files.cache = &batch.shared.files;
  // The inputs of every line, by the key of their folder and name and by identity: each path
  // is looked at once, however many lines name it.
  std::unordered_map<std::string, size_t> inputKeys;
  std::map<FileIdentity, size_t> inputIdentities;
  std::unordered_map<std::string, bool> seen;
  inputKeys.reserve(batch.plans.size() * 2);
  seen.reserve(batch.plans.size() * 2);
  batch.written.byKey.reserve(batch.plans.size() * 2);
  batch.written.files.reserve(batch.plans.size() * 2);
  for (size_t i = 0; i < batch.plans.size(); ++i) {
    for (const std::string& path : batch.plans[i].inputs) {
      if (!seen.emplace(path, true).second) continue;
      inputKeys.emplace(fileKey(files, path), i);
      FileStatus status;
      if (cachedFileStatus(files, path, &status)) inputIdentities.emplace(status.identity, i);
    }
  }
  WrittenFileTable& table = batch.written;
  for (size_t i = 0; i < batch.plans.size(); ++i) {
    LinePlan& plan = batch.plans[i];
    size_t first = table.files.size();
    for (size_t w = 0; w < plan.writes.size(); ++w) {
      const std::string& path = plan.writes[w];
      WrittenFile written;
      written.line = batch.lines[i].number;
      // Not through the cache: the pages are written while the batch goes on. What the output
      // replaces is examined here once, for its page as well: no other line writes it.
      FileStatus status;
      bool exists;
      if (w == 0 && plan.writesOutput) {
        plan.output = examineOutput(batch.shared.fileSystem, path);
        exists = plan.output.exists;
        status = plan.output.status;
      } else {
        exists = batch.shared.fileSystem.stat(path, &status, nullptr);
      }
      if (exists) written.identity = status.identity;
      std::string key = fileKey(files, path);
      auto byKey = inputKeys.find(key);
      auto byIdentity = exists ? inputIdentities.find(status.identity) : inputIdentities.end();
      size_t reader = byKey != inputKeys.end()              ? byKey->second
                      : byIdentity != inputIdentities.end() ? byIdentity->second
                                                            : batch.plans.size();
      // A line's own inputs are checked as a page alone checks them.
      if (reader != batch.plans.size() && reader != i && batch.refusals[i].empty()) {
        batch.refusals[i] = std::string(writtenFileMessage(plan, w)) + "\n" +
                            hintLine("line " + std::to_string(batch.lines[reader].number) +
                                     " of the batch reads " + displayPath(path));
      }
      written.message = writtenFileMessage(plan, w);
      written.path = path;
      size_t index = table.files.size();
      table.files.push_back(std::move(written));
      if (exists) table.byIdentity.emplace(status.identity, index);
      table.byKey.emplace(key, index);
      FileIdentity folder;
      if (folderOfFile(files, path, &folder)) table.folders.insert(folder);
    }
    // A refused line writes nothing, so its files may be read.
    if (!batch.refusals[i].empty()) {
      for (size_t k = first; k < table.files.size(); ++k) {
        auto byIdentity = table.byIdentity.find(table.files[k].identity);
        if (byIdentity != table.byIdentity.end() && byIdentity->second == k) {
          table.byIdentity.erase(byIdentity);
        }
        auto byKey = table.byKey.find(fileKey(files, plan.writes[k - first]));
        if (byKey != table.byKey.end() && byKey->second == k) table.byKey.erase(byKey);
      }
    }
  }
  batch.shared.written = &table;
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
  std::vector<MadeFrom>& from = round.sources[batch.index[i]];
  for (const std::string& path : batch.plans[i].inputs)
    from.push_back(MadeFrom{path, false, false, {}});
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
  round.failures.push_back(FailedPage{batch.index[i], page.settings.outputPath, text});
}

// The files that line `i` writes as they are now (a page written again is another file), and
// what its output replaces.
void refreshWrites(BatchPlanMemo& memo, FileSystem& fileSystem, size_t i) {
  if (!memo.refusals[i].empty()) return;
  LinePlan& plan = memo.plans[i];
  for (size_t w = 0; w < plan.writes.size(); ++w) {
    size_t k = memo.firstWritten[i] + w;
    WrittenFile& file = memo.written.files[k];
    auto old = memo.written.byIdentity.find(file.identity);
    if (old != memo.written.byIdentity.end() && old->second == k) {
      memo.written.byIdentity.erase(old);
    }
    FileStatus status;
    bool exists;
    if (w == 0 && plan.writesOutput) {
      plan.output = examineOutput(fileSystem, plan.writes[0]);
      exists = plan.output.exists;
      status = plan.output.status;
    } else {
      exists = fileSystem.stat(plan.writes[w], &status, nullptr);
    }
    file.identity = exists ? status.identity : FileIdentity();
    if (exists) memo.written.byIdentity.emplace(status.identity, k);
  }
}

// Keeps the plan of the whole batch for the rounds after this one.
void keepRoundPlan(Batch& batch) {
  auto memo = std::make_shared<BatchPlanMemo>();
  memo->lines = std::move(batch.lines);
  memo->plans = std::move(batch.plans);
  memo->refusals = std::move(batch.refusals);
  memo->written = std::move(batch.written);
  size_t first = 0;
  for (const LinePlan& plan : memo->plans) {
    memo->firstWritten.push_back(first);
    first += plan.writes.size();
  }
  batch.round->plan = memo;
}

// Takes the lines that the round selects from the plan of the whole batch.
void selectRoundLines(Batch& batch, bool refresh) {
  BatchRound& round = *batch.round;
  BatchPlanMemo& memo = *round.plan;
  batch.shared.written = &memo.written;
  round.read = true;
  round.lines = memo.lines.size();
  round.sources.assign(memo.lines.size(), {});
  for (size_t i = 0; i < memo.lines.size(); ++i) {
    if (!memo.refusals[i].empty()) continue;
    for (const std::string& path : memo.plans[i].writes) round.outputs.push_back(path);
  }
  batch.lines.clear();
  batch.plans.clear();
  batch.refusals.clear();
  for (size_t i = 0; i < memo.lines.size(); ++i) {
    if (round.selected && !round.selected(i)) continue;
    if (refresh) refreshWrites(memo, batch.shared.fileSystem, i);
    batch.lines.push_back(memo.lines[i]);
    batch.plans.push_back(memo.plans[i]);
    batch.refusals.push_back(memo.refusals[i]);
    batch.index.push_back(i);
  }
}

// The end of the report: in a round, silent when nothing was made and nothing failed.
int finishReport(Batch& batch, BatchReport& report) {
  if (!batch.round) return finishBatchReport(report);
  for (size_t i : batch.index) refreshWrites(*batch.round->plan, batch.shared.fileSystem, i);
  batch.round->made = report.made;
  batch.round->failed = report.failed;
  if (batch.round->quiet && report.made == 0 && report.failed == 0) {
    clearBatchStatus(report);
    return 0;
  }
  return finishBatchReport(report);
}

void makeBatchPage(Batch& batch, size_t i, StatusMemo* memo) {
  const BatchLine& line = batch.lines[i];
  Page page;
  page.shared = &batch.shared;
  page.files.memo = memo;
  page.messages.direct = false;
  page.files.line = line.number;
  page.settings = batch.common;
  PageOutcome outcome;
  if (!line.error.empty()) {
    writeError(page.messages, PageError::fault("can not read batch line: " + line.error));
    outcome = PageOutcome::Failed;
  } else if (!batch.refusals[i].empty()) {
    scanBatchLine(line.args, &page.settings);  // for the output's name, known to scan
    if (page.settings.verbose) writeBanner(page.messages, bannerText());
    const std::string& refusal = batch.refusals[i];
    std::string::size_type lineEnd = refusal.find('\n');
    PageError error = PageError::fault(refusal.substr(0, lineEnd));
    if (lineEnd != std::string::npos) error.because(refusal.substr(lineEnd + 1));
    writeError(page.messages, error);
    outcome = PageOutcome::Failed;
  } else {
    page.outputTarget = batch.plans[i].output;
    page.outputExamined = batch.plans[i].writesOutput;
    outcome = makeLinePage(page, line.args);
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

// Makes the pages of the lines that `batch` holds, once they are planned; returns the exit
// status.
int makeBatch(const RunOptions& run, const Settings& common, Batch& batch) {
  countUses(batch);
  batch.results.resize(batch.lines.size());
  BatchReport report = startBatchReport(batch.lines.size(), common.verbose);
  batch.terminal = report.terminal;

  size_t threads = batch.lines.size() <= 1 ? 1
                   : run.jobs > 0          ? static_cast<size_t>(run.jobs)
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
    return finishReport(batch, report);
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
  return finishReport(batch, report);
}

}  // namespace

int runBatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
             BatchRound* round) {
  Batch batch{common, run.batchPath == "-" ? "standard input" : displayPath(run.batchPath),
              fileSystem};
  batch.round = round;
  batch.shared.batch = true;
  if (round && round->samePlan && round->plan) {
    // The batch file is as the round before read it: only the files its pages write are
    // looked at again, and only for the lines to be made.
    batch.shared.readsBeganNanos = fileSystem.now();
    selectRoundLines(batch, true);
    return makeBatch(run, common, batch);
  }
  std::string text, reason;
  if (!readBatchFile(fileSystem, run.batchPath, &text, &reason)) {
    Messages messages;
    reportUsageError(messages,
                     PageError::usage("can not read batch file " + batch.name + ": " + reason));
    return 1;
  }
  batch.lines = parseBatchText(text);
  for (const BatchLine& line : batch.lines) batch.plans.push_back(planLine(common, line));
  // Taken before any page reads a file: a page may be made from a text read at that moment, so
  // it is dated no later.
  batch.shared.readsBeganNanos = fileSystem.now();
  batch.refusals = findDuplicateFiles(fileSystem, batch.lines, batch.plans);
  refuseWrittenInputs(batch);
  if (round) {
    keepRoundPlan(batch);
    selectRoundLines(batch, false);
  }
  return makeBatch(run, common, batch);
}
