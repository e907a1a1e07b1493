#include "check/batch_links.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "batch/batch.h"
#include "batch/parallel_lines.h"
#include "check/link_check.h"
#include "check/link_memory.h"
#include "check/link_source.h"
#include "check/site_targets.h"
#include "page/page_inputs.h"
#include "platform/threads.h"
#include "text/digest.h"
#include "text/messages.h"
#include "text/page_error.h"
#include "text/shown_text.h"
#include "text/strings.h"

namespace {

// The checks of the batches run, left at the exit (see runCheckedBatch).
std::vector<std::unique_ptr<BatchLinks>>* checksLeftAtExit =
    new std::vector<std::unique_ptr<BatchLinks>>;

// Fewer pages than this are worked over on one thread.
const size_t kPagesForThreads = 64;

constexpr size_t kNone = static_cast<size_t>(-1);

size_t threadsOf(LineWorkers* workers) {
  return workers && workers->count() > 1 ? workers->count() : 1;
}

// Calls `job(k, worker)` for every k below `count`, on the threads of `workers` when there are
// many (worker below threadsOf(workers)).
void onThreads(LineWorkers* workers, size_t count,
               const std::function<void(size_t k, size_t worker)>& job) {
  if (threadsOf(workers) > 1 && count >= kPagesForThreads) {
    forEachLine(*workers, count, job);
    return;
  }
  for (size_t k = 0; k < count; ++k) job(k, 0);
}

// One broken link as its warning tells it: the same address with the same fault, written at
// the same place, is one warning for every page that shows it (a menu's or a footer's link).
struct Fault {
  std::string value, problem, where, hint;
  std::vector<std::string> pages;  ///< the first few, as -o names them
  size_t count = 0;                ///< the pages
  size_t lastPage = kNone;         ///< the page (by index) that showed it last
};

// The most pages a warning names.
const size_t kPagesNamed = 3;

std::string warningText(const Fault& fault) {
  std::string pages;
  if (fault.count == 1) {
    pages = "page " + displayPath(fault.pages[0]);
  } else {
    pages = std::to_string(fault.count) + " pages (";
    for (size_t i = 0; i < fault.pages.size() && i < kPagesNamed; ++i) {
      pages += (i ? ", " : "") + displayPath(fault.pages[i]);
    }
    if (fault.count > kPagesNamed) pages += ", ...";
    pages += ")";
  }
  Messages messages;
  messages.direct = false;
  writeWarning(
      messages, "broken link " + fault.value + " in " + pages + ": " + fault.problem,
      fault.where + (fault.hint.empty() ? "" : hintLine("did you mean " + fault.hint + "?")));
  std::string lines;
  for (const MessageChunk& chunk : messages.chunks) lines += chunk.text;
  return lines;
}

// A broken link as it is told: of a page read now, or of one the last check kept.
struct Told {
  const std::string* value;
  const std::string* problem;
  std::string hint;
  const std::string* where;
};

// The warnings of the broken links, page by page: each address written at one place with one
// fault is one warning; a link found nowhere in the sources is told page by page.
class FaultList {
 public:
  void add(size_t page, const std::string& output, const Told& told) {
    // The warnings that the last check kept are told by the same texts page after page.
    bool same = last_ != kNone && told.value == lastTold_.value &&
                told.problem == lastTold_.problem && told.where == lastTold_.where &&
                !told.where->empty() && told.hint == lastTold_.hint;
    if (!same) {
      key_.clear();
      for (const std::string* part : {told.value, told.problem, told.where, &told.hint}) {
        key_ += *part;
        key_.push_back('\0');
      }
      if (told.where->empty()) key_ += output;
      auto known = faultOf_.find(key_);
      if (known == faultOf_.end()) {
        known = faultOf_.emplace(key_, faults_.size()).first;
        faults_.push_back(Fault{*told.value, *told.problem, *told.where, told.hint, {}, 0, kNone});
      }
      last_ = known->second;
      lastTold_ = told;
    }
    Fault& fault = faults_[last_];
    if (fault.lastPage == page) return;
    fault.lastPage = page;
    ++fault.count;
    if (fault.pages.size() < kPagesNamed) fault.pages.push_back(output);
  }
  const std::vector<Fault>& faults() const { return faults_; }

 private:
  std::vector<Fault> faults_;
  std::unordered_map<std::string, size_t> faultOf_;
  std::string key_;
  size_t last_ = kNone;  ///< the fault told last, as `lastTold_` told it
  Told lastTold_{nullptr, nullptr, std::string(), nullptr};
};

// Writes the warnings of `faults` and the line that counts the broken links.
void reportLinks(const std::vector<Fault>& faults, const LinksChecked& checked) {
  Messages messages;
  std::string text;
  for (const Fault& fault : faults) text += warningText(fault);
  if (!text.empty()) writeMessage(messages, Stream::Err, text);
  if (checked.broken == 0) return;
  writeMessage(messages, Stream::Err,
               plural(checked.broken, "broken link", "broken links") + " (" +
                   plural(checked.links, "link", "links") + " in " +
                   plural(checked.pages, "page", "pages") + ", " +
                   std::to_string(checked.external) + " external, not fetched)\n");
}

// The text of the page at `file` ("" when it cannot be read).
std::string pageText(FileSystem& fileSystem, const std::string& file) {
  std::unique_ptr<char[]> buffer;
  size_t size = 0;
  std::string err;
  if (!readPage(fileSystem, file, &buffer, &size, &err)) return std::string();
  return std::string(buffer.get(), size);
}

// The files a page is made from, walked again for the places of its links.
struct WalkedSources {
  PageSources sources;
  FileReader files;
};

void walkSources(const Settings& settings, FileCache& cache, WalkedSources* walked) {
  walked->files.cache = &cache;
  startPageSources(sourceRequestOf(settings, nullptr), &walked->sources);
  completeSources(walked->files, walked->sources);
}

bool silences(const BatchLine& line) {
  if (!line.filledIn() && line.text.find("-wb") == std::string_view::npos) return false;
  for (const std::string& arg : lineArguments(line)) {
    if (arg == "-wb") return true;
  }
  return false;
}

char kindLetter(SiteEntries::Kind kind) {
  return kind == SiteEntries::Kind::File ? 'F' : kind == SiteEntries::Kind::Folder ? 'D' : 'N';
}

// A page's findings: from the bytes it was made of, or read again.
struct Examined {
  PageFindings findings;
  bool stale = false;              ///< what a link asked about changed since: read it again
  std::vector<BrokenLink> broken;  ///< once finished
  std::vector<uint32_t> named;     ///< the targets its fragments name, sorted (pageWarnings)
};

// Where the broken links of the run were written: the links of one sign (link_source.h) are
// placed once, by the first page that shows one of them. Any thread.
class Places {
 public:
  // Signs the broken links of the page that `places` knows, and places those of a sign not
  // placed yet.
  void sign(LinkPlaces& places, std::vector<BrokenLink>& broken) {
    for (BrokenLink& link : broken) {
      if (link.signKnown) continue;
      link.signKnown = true;
      link.sign = places.sign(link.offset);
      if (link.sign == 0) continue;
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (where_.count(link.sign)) continue;
      }
      std::string where = places.where(link.offset);
      std::lock_guard<std::mutex> hold(lock_);
      where_.emplace(link.sign, std::move(where));
    }
  }
  // The lines of the place of `link`, signed and placed before; "" for none.
  const std::string& whereOf(const BrokenLink& link) const {
    static const std::string kNowhere;
    std::lock_guard<std::mutex> hold(lock_);
    auto found = link.sign == 0 ? where_.end() : where_.find(link.sign);
    return found == where_.end() ? kNowhere : found->second;
  }

 private:
  mutable std::mutex lock_;
  std::unordered_map<uint64_t, std::string> where_;
};

}  // namespace

std::vector<size_t> checkedLines(const BatchPlan& plan) {
  std::vector<size_t> lines;
  if (!plan.common.warnBrokenLinks) return lines;
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    const PlannedLine& line = plan.lines[i];
    if (!line.scanned || !line.refusal.empty() || !line.writesOutput) continue;
    if (silences(line.line)) continue;
    lines.push_back(i);
  }
  return lines;
}

struct BatchLinks::State {
  State(BatchPlan& batchPlan, std::vector<size_t> checkedLines, LinkCheckOptions checkOptions)
      : plan(batchPlan), lines(std::move(checkedLines)), options(checkOptions) {}

  BatchPlan& plan;
  std::vector<size_t> lines;
  LinkCheckOptions options;
  bool followed = false;
  std::vector<std::string> sitePaths;  ///< by line: its page in the site ("" for none)
  std::vector<size_t> madeLines;       ///< the line of each file the batch makes
  std::vector<char> isChecked;         ///< by line: its page is checked
  std::unique_ptr<SiteTargets> targets;
  std::vector<std::unique_ptr<Examined>> examined;  ///< by line
  /// By line, when the making was followed: 1 for a page made now (its status in
  /// `madeStatus`), 2 for one made whose status is not known.
  std::vector<char> madeNow;
  std::vector<FileStatus> madeStatus;
  std::mutex poolLock;
  std::vector<std::unique_ptr<TargetQueries>> pool;  ///< for the making's threads
  Places places;
  /// The memory of the last check, read on a thread of its own while the pages are made.
  std::unique_ptr<WorkerThreads> reader;
  LinkMemory ahead;
  bool readingAhead = false;
  LinkMemory memory;  ///< what the last check kept, once the check has it

  TargetQueries* takeQueries() {
    std::lock_guard<std::mutex> hold(poolLock);
    if (pool.empty()) return new TargetQueries(*targets);
    TargetQueries* queries = pool.back().release();
    pool.pop_back();
    return queries;
  }
  void giveBack(TargetQueries* queries) {
    std::lock_guard<std::mutex> hold(poolLock);
    pool.emplace_back(queries);
  }

  // The page of line `i` as the making wrote it.
  void pageMade(size_t i, Page& page, PageOutcome outcome, const std::string& bytes) {
    // A page of a line that lists added while the pages are made is checked once they are.
    if (outcome != PageOutcome::Made || i >= madeNow.size()) return;
    madeNow[i] = page.written.output ? 1 : 2;
    madeStatus[i] = page.written.outputStatus;
    if (!isChecked[i]) return;
    std::unique_ptr<Examined> made(new Examined);
    TargetQueries* queries = takeQueries();
    examinePage(sitePaths[i], bytes.data(), bytes.size(), *queries, &made->findings);
    giveBack(queries);
    if (!made->findings.broken.empty()) {
      LinkPlaces linkPlaces(page.files, page.sources, bytes.data(), bytes.size());
      places.sign(linkPlaces, made->findings.broken);
    }
    examined[i] = std::move(made);
  }

  /// Finds each line's page in the site, and the batch's files; what was examined is let go.
  void knowSite();
  LinksChecked check(LineWorkers* workers);
};

BatchLinks::BatchLinks(BatchPlan& plan, std::vector<size_t> lines, LinkCheckOptions options)
    : state_(new State(plan, std::move(lines), options)) {
  state_->knowSite();
}

void BatchLinks::State::knowSite() {
  sitePaths.assign(plan.lines.size(), std::string());
  madeLines.clear();
  std::vector<std::string> made;
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    const PlannedLine& line = plan.lines[i];
    if (line.scanned && line.refusal.empty() && line.writesOutput &&
        sitePathOf(std::string(line.written[0].path), plan.workAbsolute, &sitePaths[i])) {
      made.push_back(sitePaths[i]);
      madeLines.push_back(i);
    }
  }
  targets.reset(new SiteTargets(plan.fileSystem, std::string(), made));
  isChecked.assign(plan.lines.size(), 0);
  for (size_t i : lines) isChecked[i] = !sitePaths[i].empty();
  examined.clear();
  examined.resize(plan.lines.size());
}

BatchLinks::~BatchLinks() = default;

void BatchLinks::follow(BatchMaking& making) {
  State& s = *state_;
  s.followed = true;
  s.madeNow.assign(s.plan.lines.size(), 0);
  s.madeStatus.resize(s.plan.lines.size());
  making.pageDone = [&s](size_t line, Page& page, PageOutcome outcome, const std::string& bytes) {
    s.pageMade(line, page, outcome, bytes);
  };
  if (s.options.remember && !s.plan.record.file.empty()) {
    std::string file = linkMemoryFile(s.plan.record.file);
    s.reader.reset(new WorkerThreads);
    std::string err;
    // When no thread can be started the check reads it itself; when it runs out of memory, the
    // check has no memory and reads every page.
    auto read = [&s, file] {
      try {
        s.ahead = readLinkMemory(s.plan.fileSystem, file);
      } catch (const std::bad_alloc&) {
        s.ahead = LinkMemory();
      }
    };
    s.readingAhead = s.reader->start(1, read, &err) == 1;
  }
}

LinksChecked BatchLinks::check(LineWorkers* workers) { return state_->check(workers); }

LinksChecked BatchLinks::State::check(LineWorkers* workers) {
  auto began = std::chrono::steady_clock::now();
  // Lines that lists added while the pages were made: the site is known again with their
  // pages, which are checked too, and the pages made are read back.
  if (followed && plan.lines.size() != madeNow.size()) {
    lines = checkedLines(plan);
    knowSite();
    madeNow.resize(plan.lines.size(), 2);
    madeStatus.resize(plan.lines.size());
  }
  SiteTargets& site = *targets;
  FileSystem& fileSystem = plan.fileSystem;
  size_t threads = threadsOf(workers);

  // The files of the folder may have changed while the pages were made (what the batch no
  // longer makes is removed after them): a page made that asked about one is read again.
  if (followed) {
    std::vector<uint32_t> changed = site.lookUpAgain();
    if (!changed.empty()) {
      std::sort(changed.begin(), changed.end());
      for (std::unique_ptr<Examined>& made : examined) {
        if (!made) continue;
        for (uint32_t target : made->findings.targets) {
          if (std::binary_search(changed.begin(), changed.end(), target)) {
            made->stale = true;
            break;
          }
        }
      }
    }
  }

  // Every page as it is now (a page that neither exists nor was made now has no links).
  struct Candidate {
    size_t line = 0;
    bool exists = false;
    bool examine = false;  ///< its status is to be examined
    FileStatus status;
    const RememberedPage* kept = nullptr;  ///< told from the memory
    Examined* page = nullptr;              ///< examined now
  };
  // The status of the page of line `i` when it is known without examining it: of a page made
  // now, or as planning found a page not made now.
  auto knownStatus = [&](size_t i, bool* exists, FileStatus* status) {
    if (!followed || madeNow[i] == 2) return false;
    if (madeNow[i] == 1) {
      *exists = true;
      *status = madeStatus[i];
    } else {
      const PlannedWrite& written = plan.lines[i].written[0];
      *exists = written.exists && written.status.kind == FileKind::Regular;
      *status = written.status;
    }
    return true;
  };
  auto examineStatus = [&](size_t i, FileStatus* status) {
    return fileSystem.stat(std::string(plan.lines[i].written[0].path), status, nullptr) &&
           status->kind == FileKind::Regular;
  };
  std::vector<Candidate> candidates;
  std::vector<size_t> candidateOf(plan.lines.size(), kNone);
  for (size_t i : lines) {
    if (sitePaths[i].empty()) continue;
    Candidate candidate;
    candidate.line = i;
    candidate.examine = !knownStatus(i, &candidate.exists, &candidate.status);
    candidateOf[i] = candidates.size();
    candidates.push_back(candidate);
  }
  if (std::any_of(candidates.begin(), candidates.end(),
                  [](const Candidate& c) { return c.examine; })) {
    onThreads(workers, candidates.size(), [&](size_t k, size_t) {
      Candidate& c = candidates[k];
      if (c.examine) c.exists = examineStatus(c.line, &c.status);
    });
  }

  // What a file of the batch is now, as a page's memory compares it: its output's status, for
  // a page whose ids fragments may name.
  auto madeAnswer = [&](size_t made, const std::string& path) {
    SiteAnswer answer;
    answer.kind = SiteEntries::Kind::File;
    if (!holdsIds(path)) return answer;
    size_t i = madeLines[made];
    FileStatus status;
    bool exists = false;
    if (candidateOf[i] != kNone) {
      exists = candidates[candidateOf[i]].exists;
      status = candidates[candidateOf[i]].status;
    } else if (!knownStatus(i, &exists, &status)) {
      exists = examineStatus(i, &status);
    }
    answer.size = exists ? status.size : -1;
    answer.modifiedNanos = exists ? status.modifiedNanos : -1;
    return answer;
  };
  auto answerNow = [&](uint32_t number) {
    ptrdiff_t made = site.madeIndex(number);
    if (made >= 0) return madeAnswer(static_cast<size_t>(made), site.path(number));
    return site.answer(number);
  };
  uint64_t names = 0;
  {
    WordDigest digest;
    for (size_t made = 0; made < madeLines.size(); ++made) {
      const std::string& path = site.path(static_cast<uint32_t>(made));
      digest.add(path.data(), path.size());
    }
    names = digest.hash;
  }

  // What the last check kept: a page as it was then whose paths are as they were is told from
  // it.
  std::string memoryFile = linkMemoryFile(plan.record.file);
  bool remembers = options.remember && !plan.record.file.empty();
  if (readingAhead) {
    reader->join();
    memory = std::move(ahead);
  } else if (remembers) {
    memory = readLinkMemory(fileSystem, memoryFile);
  }
  if (!memory.pages.empty()) {
    // For each block, whether each of its paths is as it was (1: the same, 2: changed), and
    // whether all are; each path compared on the threads.
    std::vector<std::vector<char>> same(memory.blocks.size());
    std::vector<char> blockSame(memory.blocks.size(), 1);
    for (size_t b = 0; b < memory.blocks.size(); ++b) {
      const std::vector<RememberedTarget>& then = memory.blocks[b].targets;
      same[b].assign(then.size(), 0);
      onThreads(workers, then.size(), [&](size_t t, size_t) {
        SiteEntries::Kind kind;
        uint32_t made = site.madeNumber(then[t].path, &kind);
        SiteAnswer now = made != kNoTarget ? answerNow(made) : site.lookUp(then[t].path);
        same[b][t] = kindLetter(now.kind) == then[t].kind && now.size == then[t].size &&
                             now.modifiedNanos == then[t].modifiedNanos
                         ? 1
                         : 2;
      });
      for (char state : same[b]) blockSame[b] = state == 1 ? blockSame[b] : 2;
    }
    // A page as it was, whose paths are as they were and whose broken links can be read, is
    // told from the memory.
    onThreads(workers, candidates.size(), [&](size_t k, size_t) {
      Candidate& c = candidates[k];
      if (!c.exists || (examined[c.line] && !examined[c.line]->stale)) return;
      auto known = memory.pages.find(sitePaths[c.line]);
      if (known == memory.pages.end()) return;
      const RememberedPage& page = known->second;
      if (page.size != c.status.size || page.modifiedNanos != c.status.modifiedNanos ||
          !(page.identity == c.status.identity)) {
        return;
      }
      std::vector<uint32_t> numbers;
      bool kept = blockSame[page.block] == 1;
      if (!kept && targetsOf(memory, page, &numbers)) {
        kept = true;
        for (uint32_t t : numbers) kept = kept && same[page.block][t] == 1;
      }
      if (kept && faultsOf(memory, page, &numbers)) c.kept = &page;
    });
  }

  // Signs the broken links of the page of line `i`, whose bytes are `text`, with its sources
  // walked again.
  FileCache& cache = plan.shared->files;
  auto signAgain = [&](size_t i, const char* text, size_t size, std::vector<BrokenLink>& broken) {
    Settings settings;
    try {
      scanLineSettings(plan, plan.lines[i], &settings);
    } catch (const PageError&) {
      return;
    }
    WalkedSources walked;
    walkSources(settings, cache, &walked);
    LinkPlaces linkPlaces(walked.files, walked.sources, text, size);
    places.sign(linkPlaces, broken);
  };

  // The pages to read: neither made now nor told from the memory.
  std::vector<size_t> toRead;
  for (size_t k = 0; k < candidates.size(); ++k) {
    Candidate& c = candidates[k];
    if (!c.exists || c.kept) continue;
    if (examined[c.line] && !examined[c.line]->stale) {
      c.page = examined[c.line].get();
      continue;
    }
    toRead.push_back(k);
    examined[c.line].reset(new Examined);
    c.page = examined[c.line].get();
  }
  {
    std::vector<std::unique_ptr<TargetQueries>> queries(threads);
    for (auto& q : queries) q.reset(new TargetQueries(site));
    onThreads(workers, toRead.size(), [&](size_t r, size_t worker) {
      Candidate& c = candidates[toRead[r]];
      std::unique_ptr<char[]> text;
      size_t size = 0;
      PageFindings& findings = c.page->findings;
      if (!readPage(fileSystem, std::string(plan.lines[c.line].written[0].path), &text, &size,
                    &findings.error)) {
        return;
      }
      examinePage(sitePaths[c.line], text.get(), size, *queries[worker], &findings);
      // Its links that lead to no file are placed while the text is at hand.
      if (!findings.broken.empty()) signAgain(c.line, text.get(), size, findings.broken);
    });
  }

  // The fragments, looked up among the ids of the pages they name, and the hints.
  TargetIds ids(site);
  for (const Candidate& c : candidates) {
    if (!c.page) continue;
    SiteEntries::Kind kind;
    uint32_t number = site.madeNumber(sitePaths[c.line], &kind);
    if (number != kNoTarget && !ids.has(number)) {
      ids.add(number, c.page->findings.read ? &c.page->findings.ids : nullptr);
    }
  }
  bool anyMissing = false;
  for (const Candidate& c : candidates) {
    if (!c.page) continue;
    for (const FragmentLink& link : c.page->findings.fragments) ids.readIds(link.target);
    for (const BrokenLink& link : c.page->findings.broken) {
      anyMissing = anyMissing || !link.missing.empty();
    }
  }
  std::vector<uint32_t> numbers;
  for (Candidate& c : candidates) {
    if (!c.kept || anyMissing || memory.blocks[c.kept->block].names == names) continue;
    faultsOf(memory, *c.kept, &numbers);
    for (uint32_t f : numbers) {
      anyMissing = anyMissing || !memory.blocks[c.kept->block].faults[f].missing.empty();
    }
  }
  std::unique_ptr<NameHints> siteNames;
  if (anyMissing) siteNames.reset(new NameHints(site.madeFiles()));
  std::vector<std::unique_ptr<MissingHints>> hints(threads);
  for (auto& h : hints) h.reset(siteNames ? new MissingHints(*siteNames) : nullptr);
  onThreads(workers, candidates.size(), [&](size_t k, size_t worker) {
    Candidate& c = candidates[k];
    if (!c.page || !c.page->findings.read) return;
    if (options.pageWarnings) {
      std::vector<uint32_t>& named = c.page->named;
      for (const FragmentLink& link : c.page->findings.fragments) named.push_back(link.target);
      std::sort(named.begin(), named.end());
      named.erase(std::unique(named.begin(), named.end()), named.end());
    }
    c.page->broken = finishPage(sitePaths[c.line], k, c.page->findings, ids, hints[worker].get());
  });

  // The places of the broken links: signed (and placed, one page a sign) while the page's
  // sources are at hand; those of pages not made now, or of fragments, with its sources walked
  // again.
  std::vector<size_t> toSign;
  for (size_t k = 0; k < candidates.size(); ++k) {
    if (!candidates[k].page) continue;
    for (const BrokenLink& link : candidates[k].page->broken) {
      if (!link.signKnown) {
        toSign.push_back(k);
        break;
      }
    }
  }
  onThreads(workers, toSign.size(), [&](size_t u, size_t) {
    Candidate& c = candidates[toSign[u]];
    std::string text = pageText(fileSystem, std::string(plan.lines[c.line].written[0].path));
    if (!text.empty()) signAgain(c.line, text.data(), text.size(), c.page->broken);
  });

  // The warnings, page by page in the order of the lines.
  LinksChecked checked;
  FaultList faults;
  std::string pageWarnings;
  for (size_t k = 0; k < candidates.size(); ++k) {
    const Candidate& c = candidates[k];
    const std::string output(plan.lines[c.line].written[0].path);
    std::vector<Told> told;
    if (c.kept) {
      const RememberedPage& page = *c.kept;
      const RememberedBlock& block = memory.blocks[page.block];
      checked.pages += 1;
      checked.links += page.links;
      checked.external += page.external;
      faultsOf(memory, page, &numbers);
      for (uint32_t f : numbers) {
        const RememberedFault& fault = block.faults[f];
        std::string hint = fault.hint;
        if (block.names != names && !fault.missing.empty() && !hints.empty() && hints[0]) {
          hint = hints[0]->hint(sitePaths[c.line], fault.missing);
        }
        told.push_back(Told{&fault.value, &fault.problem, std::move(hint), &fault.where});
      }
    } else if (c.page && c.page->findings.read) {
      checked.pages += 1;
      checked.links += c.page->findings.links;
      checked.external += c.page->findings.external;
      for (const BrokenLink& link : c.page->broken) {
        told.push_back(Told{&link.value, &link.problem, link.hint, &places.whereOf(link)});
      }
    }
    checked.broken += told.size();
    for (const Told& link : told) faults.add(k, output, link);
    if (options.pageWarnings && !told.empty()) {
      pageWarnings.clear();
      for (const Told& link : told) {
        pageWarnings +=
            warningText(Fault{*link.value, *link.problem, *link.where, link.hint, {output}, 1, k});
      }
      checked.warnings.emplace_back(output, pageWarnings);
    }
  }
  reportLinks(faults.faults(), checked);
  for (const Candidate& c : candidates) {
    if (!options.pageWarnings || !c.page || !c.page->findings.read) continue;
    checked.examined.push_back(c.line);
    std::vector<std::string> paths;
    paths.reserve(c.page->findings.targets.size());
    for (uint32_t target : c.page->findings.targets) paths.push_back(site.path(target));
    checked.targets.push_back(std::move(paths));
    paths.clear();
    for (uint32_t target : c.page->named) paths.push_back(site.path(target));
    checked.fragmentTargets.push_back(std::move(paths));
  }

  // What this check found, for the next: a block of the pages read now.
  if (remembers) {
    RememberedBlock block;
    block.names = names;
    std::vector<std::pair<std::string, RememberedPage>> pages;
    std::unordered_map<uint32_t, uint32_t> numberOf;
    std::map<std::tuple<std::string, std::string, std::string, std::string, std::string>, uint32_t>
        faultOf;
    for (const Candidate& c : candidates) {
      if (!c.page || !c.page->findings.read) continue;
      RememberedPage page;
      page.size = c.status.size;
      page.modifiedNanos = c.status.modifiedNanos;
      page.identity = c.status.identity;
      page.links = c.page->findings.links;
      page.external = c.page->findings.external;
      for (uint32_t target : c.page->findings.targets) {
        auto added = numberOf.emplace(target, static_cast<uint32_t>(block.targets.size()));
        if (added.second) {
          SiteAnswer answer = answerNow(target);
          block.targets.push_back(RememberedTarget{site.path(target), kindLetter(answer.kind),
                                                   answer.size, answer.modifiedNanos});
        }
        page.targets.push_back(added.first->second);
      }
      for (const BrokenLink& link : c.page->broken) {
        const std::string& where = places.whereOf(link);
        auto key = std::make_tuple(link.value, link.problem, link.missing, link.hint, where);
        auto added = faultOf.emplace(key, static_cast<uint32_t>(block.faults.size()));
        if (added.second) {
          block.faults.push_back(
              RememberedFault{link.value, link.problem, link.missing, link.hint, where});
        }
        page.faults.push_back(added.first->second);
      }
      pages.emplace_back(sitePaths[c.line], std::move(page));
    }
    std::string err;
    if (!pages.empty()) writeLinkMemory(fileSystem, memoryFile, memory, block, pages, &err);
  }
  if (options.timed) tellCheckTime(checked.pages, toRead.size(), began);
  return checked;
}

int runCheckedBatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
                    LinksChecked* checked) {
  if (!checksLinks(run, common)) return runBatch(run, common, fileSystem);
  std::unique_ptr<BatchLinks> links;
  bool done = false;
  int status = runBatch(
      run, common, fileSystem,
      [&](BatchPlan&, LineWorkers& workers, int made) {
        LinksChecked found = links->check(&workers);
        done = true;
        made = statusAfterCheck(run, made, found);
        if (checked) *checked = std::move(found);
        return made;
      },
      [&](BatchPlan& plan, BatchMaking& making) {
        LinkCheckOptions options;
        options.remember = true;
        links.reset(new BatchLinks(plan, checkedLines(plan), options));
        links->follow(making);
      });
  // As the batch leaves its plan, a check that is done leaves its tables (every page's path,
  // the site's files, what the last check kept) to the exit: giving them back piece by piece
  // takes as long as the rest of the check of a batch with nothing to make.
  if (done) checksLeftAtExit->push_back(std::move(links));
  return status;
}

LinksChecked checkBatchLinks(BatchPlan& plan, const std::vector<size_t>& lines,
                             LineWorkers* workers, const LinkCheckOptions& options) {
  BatchLinks links(plan, lines, options);
  return links.check(workers);
}

LinksChecked checkPageLinks(const Settings& settings, FileSystem& fileSystem) {
  LinksChecked checked;
  std::string workAbsolute;
  if (!fileSystem.realPath(".", &workAbsolute)) workAbsolute.clear();
  std::string file = nativePath(settings.outputPath);
  CheckedPage page{file, ""};
  if (!sitePathOf(file, workAbsolute, &page.sitePath)) return checked;
  LinkSite site(fileSystem);
  site.made.push_back(page.sitePath);
  LinkCheckResult result = checkLinks(site, {page});
  if (!result.unreadable.empty()) return checked;
  checked.pages = 1;
  checked.links = result.links;
  checked.external = result.external;
  checked.broken = result.broken.size();
  FaultList faults;
  std::unique_ptr<LinkPlaces> places;
  FileCache cache(fileSystem);
  WalkedSources walked;
  std::string text;
  if (!result.broken.empty()) text = pageText(fileSystem, file);
  if (!text.empty()) {
    walkSources(settings, cache, &walked);
    places.reset(new LinkPlaces(walked.files, walked.sources, text.data(), text.size()));
  }
  for (const BrokenLink& link : result.broken) {
    std::string where = places ? places->where(link.offset) : std::string();
    faults.add(0, settings.outputPath, Told{&link.value, &link.problem, link.hint, &where});
  }
  reportLinks(faults.faults(), checked);
  return checked;
}

int statusAfterCheck(const RunOptions& run, int status, const LinksChecked& checked) {
  if (run.links == LinkChecking::Error && checked.broken > 0) return 1;
  return status;
}

bool checksLinks(const RunOptions& run, const Settings& common) {
  if (run.links == LinkChecking::Off || !common.warnBrokenLinks) return false;
  // A batch made one page at a time (-p, as make starts it) is checked as a page made alone is.
  return (!run.batchPath.empty() && run.pages.empty()) || run.links != LinkChecking::Default;
}
