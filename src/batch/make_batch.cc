#include "batch/make_batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "batch/batch_report.h"
#include "batch/line_checks.h"
#include "batch/parallel_lines.h"
#include "batch/shared_texts.h"
#include "batch/unmade_files.h"
#include "page/command_line.h"
#include "page/make_page.h"
#include "page/page_inputs.h"
#include "text/page_error.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// One making under way: the lines in the order they are made and shown, and the pages done.
// A page's result is stored by its own thread, then `done` is set for it; the reporting thread
// takes it only after that. It sleeps on `finished` only when the next page to show is not done,
// saying which in `waitingFor`: a page wakes it only then, or on a terminal, where the status
// line wants to hear of every page.
struct Making {
  Making(BatchPlan& batchPlan, BatchMaking& asked) : plan(batchPlan), making(asked) {}
  BatchPlan& plan;
  BatchMaking& making;
  std::vector<size_t> order;  ///< the lines to make, by index
  std::vector<PageOutcome> outcomes;
  /// What each page wrote, when there is something to record of it.
  std::vector<std::unique_ptr<PageWritten>> written;
  std::vector<std::string> outputs;  ///< with keepResults: each page's output
  TextUses uses;
  std::vector<std::unique_ptr<PageResult>> results;  ///< each page's, until it is shown
  std::unique_ptr<std::atomic<bool>[]> done;
  std::atomic<size_t> next{0};  ///< the next place in `order` to make a page for
  std::atomic<size_t> waitingFor{kNone};
  std::atomic<bool> stopped{false};  ///< a thread met an error that ends the making
  std::mutex lock;
  std::condition_variable finished;
  bool terminal = false;   ///< the status line wants to hear of every page
  size_t completed = 0;    ///< guarded by `lock`, on a terminal: pages done, in any order
  std::string lastOutput;  ///< guarded by `lock`, on a terminal: the output of the page done last
  /// The first pass: what it finds of each page, for the lists (each line's own).
  std::vector<PageProbe>* probes = nullptr;
  /// The second pass: what each page's lists show.
  const ListPass* pass = nullptr;
};

// What the record of the k-th page of `m` is to say of the batch's pages (see ListPass).
uint64_t listsDigestOf(const Making& m, size_t k) { return m.pass ? m.pass->listsDigests[k] : 0; }

// Hands the page's result to the reporting thread, and wakes it if it waits for this page.
void publishResult(Making& m, size_t k, PageOutcome outcome, Page& page) {
  m.results[k].reset(new PageResult);
  PageResult& result = *m.results[k];
  result.outcome = outcome;
  // A page left to the second pass, or only looked at, says nothing yet.
  result.skipped = outcome == PageOutcome::Deferred;
  result.outputPath = page.settings.outputPath;
  result.messages = std::move(page.messages);
  result.done = true;
  if (m.terminal) {
    std::lock_guard<std::mutex> hold(m.lock);
    ++m.completed;
    m.lastOutput = page.settings.outputPath;
    m.done[k].store(true);
    m.finished.notify_one();
    return;
  }
  // Either this thread sees that the reporting thread waits for the page, or that thread sees
  // the page done before it sleeps (both sequentially consistent).
  m.done[k].store(true);
  if (m.waitingFor.load() == k) {
    std::lock_guard<std::mutex> hold(m.lock);
    m.finished.notify_one();
  }
}

// Shows the pages' blocks as they are done, each whole and in the order of the lines, until
// every page is shown or the making stops; returns how many were shown.
size_t reportPages(Making& m, BatchReport& report) {
  size_t shown = 0, seen = 0;
  std::string lastOutput;
  size_t count = m.order.size();
  while (shown < count) {
    if (!m.done[shown].load()) {
      std::unique_lock<std::mutex> hold(m.lock);
      if (m.terminal) {
        m.finished.wait(
            hold, [&] { return m.done[shown].load() || m.completed != seen || m.stopped.load(); });
      } else {
        m.waitingFor.store(shown);
        m.finished.wait(hold, [&] { return m.done[shown].load() || m.stopped.load(); });
        m.waitingFor.store(kNone);
      }
      if (!m.done[shown].load() && m.stopped.load()) return shown;
      seen = m.completed;
      lastOutput = m.lastOutput;
    }
    std::vector<PageResult> ready;
    for (; shown < count && m.done[shown].load(); ++shown) {
      ready.push_back(std::move(*m.results[shown]));
      m.results[shown].reset();
    }
    showPageResults(report, ready);
    showProgress(report, seen, lastOutput);
  }
  return shown;
}

// Once the making has stopped and its threads are idle: the pages done that were not shown yet.
void reportRest(Making& m, BatchReport& report, size_t shown) {
  for (size_t k = shown; k < m.order.size(); ++k) {
    if (m.done[k].load()) showPageResult(report, *m.results[k]);
  }
}

// What the page of line `i` was made from, its texts let go. A page that failed while it was
// made may not have walked all its files: a missing one it includes is one of them, and its
// coming is a change; one that failed before it began the walk is made from what its command
// line names.
std::vector<SourceFile> sourcesOf(Page& page, PageOutcome outcome) {
  // A page that lists pages, found up to date by what the first pass saw of its files.
  if (page.probed && page.sources.files.empty() && outcome == PageOutcome::UpToDate) {
    return page.probed->kept().walked;
  }
  bool begun = !page.sources.inputPath.empty() || !page.sources.copyPath.empty();
  if (outcome == PageOutcome::Failed && !begun) {
    startPageSources(sourceRequestOf(page.settings, nullptr), &page.sources);
  }
  if (outcome == PageOutcome::Failed) completeSources(page.files, page.sources);
  std::vector<SourceFile> sources = std::move(page.sources.files);
  for (SourceFile& file : sources) {
    file.text = nullptr;
    file.tag = nullptr;
  }
  return sources;
}

// Tells the making what the page of line `i` was made from, and how it ended.
void notePage(Making& m, size_t i, Page& page, PageOutcome outcome) {
  BatchMaking& making = m.making;
  if (!making.keepResults || outcome == PageOutcome::Deferred) return;
  std::vector<SourceFile> sources = sourcesOf(page, outcome);
  std::lock_guard<std::mutex> hold(m.lock);
  making.sources.push_back(std::move(sources));
  making.sourceLines.push_back(i);
  if (outcome != PageOutcome::Failed) return;
  std::string text;
  for (const MessageChunk& chunk : page.messages.chunks) {
    if (chunk.stream == Stream::Err && !chunk.progress) text += chunk.text;
  }
  making.failures.push_back(FailedPage{i, page.settings.outputPath, text});
}

// The page of a line whose error was found before any page was made.
PageOutcome failLine(Page& page, const PlannedLine& line, const BatchPlan& plan) {
  if (line.line.failed()) {
    page.settings = plan.common;
    writeError(page.messages, PageError::fault("can not read batch line: " + line.line.error()));
    return PageOutcome::Failed;
  }
  // Scanned again, as far as the line can be read, for its output's name.
  try {
    scanLineSettings(plan, line, &page.settings);
  } catch (const PageError&) {
  }
  if (!line.scanned) return failPage(page, *line.scanError);
  if (page.settings.verbose) writeBanner(page.messages, bannerText());
  const std::string& refusal = line.refusal;
  std::string::size_type lineEnd = refusal.find('\n');
  PageError error = PageError::fault(refusal.substr(0, lineEnd));
  if (lineEnd != std::string::npos) error.because(refusal.substr(lineEnd + 1));
  return failPage(page, error);
}

void makeLine(Making& m, size_t k, StatusMemo* memo) {
  BatchPlan& plan = m.plan;
  size_t i = m.order[k];
  PlannedLine& line = plan.lines[i];
  if (m.making.examineAgain) examineLineAgain(plan, i, memo);
  std::string bytes;
  Page page;
  if (m.making.pageDone) page.output.sink.copy = &bytes;
  page.shared = plan.shared.get();
  page.files.cache = &plan.shared->files;
  page.files.others = &plan.written;
  page.files.memo = memo;
  page.messages.direct = false;
  page.files.line = line.line.number;
  page.settingsChanged = line.settingsChanged;
  page.recorded = line.hasRecord ? &line.record : nullptr;
  page.probe = m.probes ? &(*m.probes)[k] : nullptr;
  if (m.pass) {
    page.lists = &m.pass->lists[k];
    page.probed = m.pass->probed[k];
  }
  bool onlyLooked = page.probe && page.probe->collectOnly;
  PageOutcome outcome;
  if (!line.scanned || !line.refusal.empty()) {
    outcome = onlyLooked ? PageOutcome::Deferred : failLine(page, line, plan);
  } else {
    page.outputTarget = outputOf(line);
    page.outputExamined = line.writesOutput;
    forEachUnshared(m.uses, k, [&page](const FileIdentity& identity) {
      page.files.unshared.emplace_back(identity, ReadResult());
    });
    page.files.known = Span<const KnownFile>(line.inputs.begin(), line.inputs.size());
    // Scanned when the line was planned: the settings are made again, not kept meanwhile.
    scanLineSettings(plan, line, &page.settings);
    // A line only looked at is not made, whatever it is (a copy, a page that fails).
    bool copy = !page.settings.copyPath.empty();
    outcome = onlyLooked && copy ? PageOutcome::Deferred : makePage(page);
    if (onlyLooked) {
      outcome = PageOutcome::Deferred;
      page.messages = Messages();
    }
  }
  if (outcome == PageOutcome::Failed) {
    std::string output =
        page.settings.outputPath.empty() ? "none" : displayPath(page.settings.outputPath);
    writeMessage(page.messages, Stream::Err,
                 "  batch line " + linePlace(plan, line.line) + ", output " + output + "\n");
  }
  if (m.making.pageDone) m.making.pageDone(i, page, outcome, bytes);
  notePage(m, i, page, outcome);
  releaseTexts(plan, m.uses, k);
  m.outcomes[k] = outcome;
  // A page found up to date as its record says has nothing new to record.
  if (outcome != PageOutcome::UpToDate || !line.hasRecord || page.written.depFile ||
      !page.written.foldersMade.empty() || listsDigestOf(m, k) != line.record.lists) {
    m.written[k].reset(new PageWritten(std::move(page.written)));
  }
  if (m.making.keepResults) m.outputs[k] = page.settings.outputPath;
  publishResult(m, k, outcome, page);
}

// The page that the k-th line made writes, as the status line names it before it is made.
std::string plannedPage(const Making& m, size_t k) {
  const PlannedLine& line = m.plan.lines[m.order[k]];
  return line.written.empty() ? std::string() : displayPath(std::string(line.written[0].path));
}

void work(Making& m) {
  StatusMemo memo;
  try {
    for (size_t k = m.next++; k < m.order.size() && !m.stopped.load(); k = m.next++) {
      makeLine(m, k, &memo);
    }
  } catch (...) {
    // An error no page can report (memory ran out even for its message): no page is begun any
    // more, and the reporting thread, which may wait for this one's page, is woken.
    m.stopped.store(true);
    {
      std::lock_guard<std::mutex> hold(m.lock);
      m.finished.notify_one();
    }
    throw;
  }
}

// Records the pages about to be made with settings the record does not hold, before any is
// made: a run stopped before it records them leaves them to be made again.
void recordPendingPages(Making& m) {
  BatchPlan& plan = m.plan;
  for (size_t k = 0; k < m.order.size(); ++k) {
    PlannedLine& line = plan.lines[m.order[k]];
    if (m.probes && (*m.probes)[k].collectOnly) continue;
    if (line.pending && line.scanned && line.refusal.empty()) {
      recordPending(&plan.record, std::string(line.written[0].key), plan.recordedName);
    }
  }
  writeRecord(plan);
}

// Records what each page that was made, or found up to date, is and was made from; a page that
// failed keeps what its older output was made from.
void recordPages(Making& m) {
  BatchPlan& plan = m.plan;
  FolderKeys folders;
  for (size_t k = 0; k < m.order.size(); ++k) {
    PlannedLine& line = plan.lines[m.order[k]];
    static const PageWritten kNothing;
    const PageWritten& written = m.written[k] ? *m.written[k] : kNothing;
    for (const std::string& folder : written.foldersMade) {
      recordFolder(&plan.record, absoluteInBatch(plan, nativePath(folder)), true,
                   plan.recordedName);
    }
    if (m.outcomes[k] == PageOutcome::Failed && line.pending && line.before &&
        line.before->kind == RecordedFile::Page) {
      // Its older page stays, and so does what that was made with.
      const RecordedFile before = *line.before;
      recordWritten(&plan.record, std::string(line.written[0].key), before,
                    std::string(before.path), std::string(before.batch),
                    std::string(before.origin));
    }
    if (m.outcomes[k] == PageOutcome::Failed || m.outcomes[k] == PageOutcome::Deferred ||
        !line.writesOutput) {
      continue;
    }
    // A page found up to date is what its record says already.
    uint64_t lists = listsDigestOf(m, k);
    bool recorded =
        m.outcomes[k] == PageOutcome::UpToDate && line.hasRecord && line.record.lists == lists;
    if (!recorded && written.output && written.outputStatus.kind == FileKind::Regular) {
      RecordedFile page;
      page.kind = RecordedFile::Page;
      page.settings = line.digest;
      page.sources = written.sources;
      page.identity = written.outputStatus.identity;
      page.size = written.outputStatus.size;
      page.modifiedNanos = written.outputStatus.modifiedNanos;
      page.lists = lists;
      // A page found up to date by its dates alone may be one that another batch made: it is
      // recorded only if no other run recorded it meanwhile.
      auto record = m.outcomes[k] == PageOutcome::UpToDate ? recordClaimed : recordWritten;
      record(&plan.record, recordKeyOf(plan, line, 0, &folders), page,
             absoluteInBatch(plan, std::string(line.written[0].path)), plan.recordedName,
             recordOriginOf(plan, line));
      // What is recorded now is what the next making compares with.
      line.settingsChanged = false;
      line.pending = false;
      line.hasRecord = true;
      line.record =
          PageRecord{page.sources, page.identity, page.size, page.modifiedNanos, page.lists};
      line.before.reset();
    }
    const RecordedFile* depRecord = written.depFile && line.writesDepFile
                                        ? recordedFile(plan.record, line.written.back().key)
                                        : nullptr;
    if (written.depFile && line.writesDepFile &&
        !(depRecord && depRecord->kind == RecordedFile::DepFile &&
          depRecord->size == written.depFileSize && depRecord->batch == plan.recordedName &&
          depRecord->origin == recordOriginOf(plan, line))) {
      RecordedFile depFile;
      depFile.kind = RecordedFile::DepFile;
      depFile.size = written.depFileSize;
      recordWritten(&plan.record, recordKeyOf(plan, line, line.written.size() - 1, &folders),
                    depFile, absoluteInBatch(plan, std::string(line.written.back().path)),
                    plan.recordedName, recordOriginOf(plan, line));
    }
  }
}

// Records what the record of each page of the list pass that was found up to date without a
// second look is to say of the batch's pages, where it says something else.
void recordSettledPages(BatchPlan& plan, const ListPass& pass) {
  FolderKeys folders;
  for (size_t s = 0; s < pass.settled.size(); ++s) {
    PlannedLine& line = plan.lines[pass.settled[s]];
    if (!line.hasRecord || line.record.lists == pass.settledDigests[s]) continue;
    RecordedFile page;
    page.kind = RecordedFile::Page;
    page.settings = line.digest;
    page.sources = line.record.sources;
    page.lists = pass.settledDigests[s];
    page.identity = line.record.identity;
    page.size = line.record.size;
    page.modifiedNanos = line.record.modifiedNanos;
    recordWritten(&plan.record, recordKeyOf(plan, line, 0, &folders), page,
                  absoluteInBatch(plan, std::string(line.written[0].path)), plan.recordedName,
                  recordOriginOf(plan, line));
    line.record.lists = page.lists;
  }
}

// The end of the report: in a quiet making, nothing when no page was made and none failed.
int finishReport(Making& m, BatchReport& report) {
  BatchMaking& making = m.making;
  making.made = report.made;
  making.failed = report.failed;
  if (making.quiet && report.made == 0 && report.failed == 0) {
    clearBatchStatus(report);
    return 0;
  }
  return finishBatchReport(report);
}

// Makes ready the making of the lines of `m.order`: its tables, and the record of the pages about
// to be made with other settings.
void prepareMaking(Making& m) {
  size_t count = m.order.size();
  m.uses = countUses(m.plan, m.order);
  m.outcomes.assign(count, PageOutcome::Failed);
  if (m.making.keepResults) m.outputs.assign(count, std::string());
  m.written.resize(count);
  recordPendingPages(m);
  m.results.resize(count);
  m.done.reset(new std::atomic<bool>[count]);
  for (size_t k = 0; k < count; ++k) m.done[k].store(false);
}

// Makes the lines of `m`, on `threads` threads of `workers` (none: here, one at a time), each
// page's block shown whole and in the order of the lines; returns what ended it early, if
// anything.
std::exception_ptr runMaking(Making& m, BatchReport& report, LineWorkers& workers, size_t threads,
                             size_t before) {
  size_t count = m.order.size();
  m.terminal = report.terminal;
  std::exception_ptr stopped;
  if (threads == 0) {
    StatusMemo memo;
    try {
      for (size_t k = 0; k < count; ++k) {
        // The status line names the page being made: a slow one is seen while it is made.
        if (report.terminal) showProgress(report, before + k, plannedPage(m, k));
        makeLine(m, k, &memo);
        showPageResult(report, *m.results[k]);
        showProgress(report, before + k + 1, m.results[k]->outputPath);
        m.results[k].reset();
      }
    } catch (...) {
      stopped = std::current_exception();
    }
    return stopped;
  }
  std::string firstPage = report.terminal && count > 0 ? plannedPage(m, 0) : "";
  if (count > 0) showProgress(report, before, firstPage);
  workers.start([&m](size_t) { work(m); });
  // Each page's block is shown whole, in the order of the lines, whichever page ends first.
  size_t shown = reportPages(m, report);
  try {
    workers.wait();
  } catch (...) {
    stopped = std::current_exception();
    reportRest(m, report, shown);
  }
  return stopped;
}

// The pages made, in the order of the lines, whichever page was done first.
void noteMadeOutputs(const Making& m, BatchMaking& making) {
  for (size_t k = 0; k < m.order.size(); ++k) {
    if (m.outcomes[k] == PageOutcome::Made) making.madeOutputs.push_back(m.outputs[k]);
  }
}

// The lines of the first pass: those asked for, but the pages that lists add, which the second
// pass makes; with lookAtOthers, every other line too, only looked at.
std::vector<size_t> firstPassLines(const BatchPlan& plan, const BatchMaking& making,
                                   const ListBook& book, std::vector<PageProbe>* probes) {
  std::vector<bool> asked(plan.lines.size(), making.lines == nullptr);
  if (making.lines) {
    for (size_t i : *making.lines) asked[i] = true;
  }
  std::vector<size_t> order;
  std::vector<bool> looked;
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    if ((!asked[i] && !making.lookAtOthers) || book.isAdded(plan.lines[i].id)) continue;
    order.push_back(i);
    looked.push_back(!asked[i]);
  }
  probes->resize(order.size());
  for (size_t k = 0; k < order.size(); ++k) (*probes)[k].collectOnly = looked[k];
  return order;
}

}  // namespace

int makeBatch(BatchPlan& plan, BatchMaking& making, LineWorkers& workers, size_t jobs,
              const std::string& threadFailure) {
  ListBook ownBook;
  ListBook& book = making.lists ? *making.lists : ownBook;
  making.sources.clear();
  making.sourceLines.clear();
  std::vector<PageProbe> probes;
  Making first(plan, making);
  first.order = firstPassLines(plan, making, book, &probes);
  first.probes = &probes;
  size_t count = first.order.size();
  prepareMaking(first);
  BatchReport report = startBatchReport(count, plan.common.verbose);

  size_t threads = std::min(count <= 1 ? 1 : jobs, std::max<size_t>(count, 1));
  size_t started = threads > 1 ? std::min(workers.count(), threads) : 0;
  if (threads > 1 && started < threads) {
    Messages messages;
    writeWarning(messages,
                 "only " + std::to_string(started) + " of " + std::to_string(threads) +
                     " threads could be started",
                 reasonLine(threadFailure));
  }
  // What ended the making early: the pages in place stay, and are recorded, but no summary is
  // shown for a batch that was not made whole; the caller reports the error.
  std::exception_ptr stopped = runMaking(first, report, workers, started, 0);
  // The second pass: the pages that list pages, once every page's meta-tags are known.
  ListPass pass;
  Making second(plan, making);
  if (!stopped) {
    ListSelection which;
    which.keep = making.lists != nullptr;
    which.all = making.lines == nullptr;
    which.cleanFirstPass = true;
    for (PageOutcome outcome : first.outcomes) {
      which.cleanFirstPass = which.cleanFirstPass && outcome != PageOutcome::Failed;
    }
    if (making.lookAtOthers) {
      which.selected = making.lines;
      which.byDates = true;
    }
    planListPass(plan, book, first.order, probes, which, workers, &pass);
    // The pages the first pass left to the second are counted there.
    for (PageOutcome outcome : first.outcomes) {
      if (outcome == PageOutcome::Deferred) --report.total;
    }
    making.goneLines = pass.gone;
    // The pages found up to date by what the first pass saw, and their records.
    report.upToDate += pass.settled.size();
    report.total += pass.settled.size();
    if (making.keepResults) {
      for (size_t s = 0; s < pass.settled.size(); ++s) {
        making.sources.push_back(pass.settledProbes[s]->kept().walked);
        making.sourceLines.push_back(pass.settled[s]);
      }
    }
    second.order = pass.order;
    second.pass = &pass;
    if (!second.order.empty()) {
      prepareMaking(second);
      report.total += second.order.size();
      size_t more = second.order.size() <= 1 ? 0 : std::min(started, second.order.size());
      stopped = runMaking(second, report, workers, more, count);
    }
  }
  if (stopped) {
    clearBatchStatus(report);
    recordPages(first);
    recordPages(second);
    recordSettledPages(plan, pass);
    writeRecord(plan);
    std::rethrow_exception(stopped);
  }
  if (making.keepResults) {
    noteMadeOutputs(first, making);
    noteMadeOutputs(second, making);
    std::sort(making.failures.begin(), making.failures.end(),
              [](const FailedPage& a, const FailedPage& b) { return a.index < b.index; });
  }
  std::vector<bool> failed(second.order.size());
  for (size_t k = 0; k < failed.size(); ++k) failed[k] = second.outcomes[k] == PageOutcome::Failed;
  noteListsShown(book, plan, pass, failed);
  if (making.pagesDone) making.pagesDone();
  recordPages(first);
  recordPages(second);
  recordSettledPages(plan, pass);
  if (making.removeUnmade) removeUnmadeFiles(plan);
  writeRecord(plan);
  // What the first pass found of each page is let go side by side, not one by one at the end.
  forEachLine(workers, probes.size(), [&probes](size_t k, size_t) { probes[k] = PageProbe(); });
  return finishReport(first, report);
}
