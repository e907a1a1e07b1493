#include "batch/list_sets.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_set>

#include "batch/line_checks.h"
#include "batch/parallel_lines.h"
#include "lists/page_paths.h"
#include "lists/page_splits.h"
#include "menu/render_menu.h"
#include "page/up_to_date.h"
#include "text/digest.h"

namespace {

// What the list tags of a page ask for, read once for all the pages whose tags are the same
// (the posts of one template): their specs, the sets they list, and whether they make pages.
struct ListGroup {
  std::vector<std::pair<ListKind, ListRequest>> specs;  ///< those that could be read, in order
  std::vector<std::string> keys;                        ///< the listKey of each
  std::map<std::string, std::string> errors;            ///< by listKey: why one could not be read
  std::vector<ListRequest> ofLists;                     ///< the List specs, which may split a page
  bool splits = false;                                  ///< one has by= or per=
  std::vector<const SortedSet*> sets;                   ///< for each spec, once all are ready
};

// A line of the batch whose page lists pages, and the pages its lists make of it.
struct ListLine {
  size_t index = 0;  ///< in the plan
  BookedLine* booked = nullptr;
  const ListGroup* group = nullptr;
  PageSplit split;
};

// A page that lists pages: a list line's own, or one its lists add.
struct ListedPage {
  size_t index = 0;  ///< in the plan
  const ListLine* line = nullptr;
  const MadePage* made = nullptr;
};

// The path of the page the line writes, as lists name it; empty for none.
std::string pagePathOf(const PlannedLine& line) {
  if (!line.writesOutput) return std::string();
  std::string normal;
  normalPagePath(std::string(line.written[0].path), &normal);
  return normal;
}

const char kAddedOrigin[] = "pages of ";

// The origin under which the record names the pages that the lists of `parent` add.
std::string addedOrigin(const BatchPlan& plan, const PlannedLine& parent) {
  return kAddedOrigin + absoluteInBatch(plan, std::string(parent.written[0].path));
}

void noteFirstPass(BatchPlan& plan, ListBook& book, const std::vector<size_t>& order,
                   std::vector<PageProbe>& probes) {
  book.lines.reserve(plan.lines.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const PlannedLine& line = plan.lines[order[k]];
    BookedLine& booked = book.lines[line.id];
    if (booked.added) continue;
    PageProbe& probe = probes[k];
    if (booked.listsPages) --book.listLines;
    booked.isPage = probe.looked && line.writesOutput;
    booked.listsPages = booked.isPage && probe.listsPages;
    if (booked.listsPages) {
      ++book.listLines;
      booked.uses = std::move(probe.keep().uses);
      booked.menu = probe.kept().menu;
    } else {
      booked.uses = ListTagUse();
      booked.menu = nullptr;
    }
    if (!booked.isPage) continue;
    ListEntry& entry = booked.entry;
    entry.path = pagePathOf(line);
    entry.tags = std::move(probe.metaTags);
    entry.sources = std::move(probe.sources);
    entry.newestSource = probe.newestSource;
    entry.generated = false;
  }
}

// Forgets the lines that the plan no longer holds.
void forgetGoneLines(const BatchPlan& plan, ListBook& book) {
  if (book.lines.size() <= plan.lines.size()) {
    bool all = true;
    for (const PlannedLine& line : plan.lines) all = all && book.lines.count(line.id);
    if (all && book.lines.size() == plan.lines.size()) return;
  }
  std::unordered_set<uint64_t> ids;
  for (const PlannedLine& line : plan.lines) ids.insert(line.id);
  for (auto it = book.lines.begin(); it != book.lines.end();) {
    if (ids.count(it->first)) {
      ++it;
      continue;
    }
    if (it->second.listsPages) --book.listLines;
    it = book.lines.erase(it);
  }
  for (auto it = book.addedIds.begin(); it != book.addedIds.end();) {
    it = ids.count(it->second) ? std::next(it) : book.addedIds.erase(it);
  }
}

// The key of the list tags of `uses`, which the lines with the same tags share.
std::string groupKeyOf(const ListTagUse& uses) {
  std::string key;
  for (const auto& tag : uses.lists) {
    key += listKey(tag.first, tag.second);
    key += '\0';
  }
  return key;
}

// Reads the lists of the group's tags.
void readGroup(const ListTagUse& uses, ListGroup* group) {
  for (const auto& tag : uses.lists) {
    ListRequest spec;
    std::string error;
    std::string key = listKey(tag.first, tag.second);
    if (!parseListRequest(tag.second, &spec, &error)) {
      group->errors[key] = "list '" + tag.second + "': " + error;
      continue;
    }
    if (tag.first == ListKind::List) {
      group->ofLists.push_back(spec);
      group->splits = group->splits || spec.per || !spec.by.empty();
    }
    group->specs.emplace_back(tag.first, std::move(spec));
    group->keys.push_back(std::move(key));
  }
}

// The lines of the pages that lists add, after those of the batch file, as `lines` want them:
// a page added before keeps its line (and id); the plan is checked again when they change (only
// the added lines, with `addedOnly`, when the lines before them are as they were checked).
void placeAddedLines(BatchPlan& plan, ListBook& book, std::vector<ListLine>& lines,
                     LineWorkers& workers, std::vector<ListedPage>* listed,
                     std::vector<uint64_t>* gone, bool addedOnly) {
  // The lines as they are: those of the batch file, then the added ones.
  size_t own = 0;
  while (own < plan.lines.size() && !book.isAdded(plan.lines[own].id)) ++own;
  std::unordered_set<uint64_t> addedBefore;
  for (const auto& added : book.addedIds) addedBefore.insert(added.first.first);
  std::vector<uint64_t> wantedIds;
  std::vector<std::pair<const ListLine*, const MadePage*>> wanted;
  plan.added.listOrigins.clear();
  for (const ListLine& line : lines) {
    const PlannedLine& parent = plan.lines[line.index];
    // The lines whose lists add pages, or did: a page they add no more is removed.
    if (line.group->splits || addedBefore.count(parent.id)) {
      plan.added.listOrigins.insert(addedOrigin(plan, parent));
    }
    listed->push_back(ListedPage{line.index, &line, &line.split.pages[0]});
    for (size_t p = 1; p < line.split.pages.size(); ++p) {
      const MadePage& made = line.split.pages[p];
      auto known = book.addedIds.find(std::make_pair(parent.id, made.path));
      wantedIds.push_back(known != book.addedIds.end() ? known->second : 0);
      wanted.emplace_back(&line, &made);
    }
  }
  std::vector<uint64_t> present;
  for (size_t i = own; i < plan.lines.size(); ++i) present.push_back(plan.lines[i].id);
  if (present != wantedIds) {
    std::unordered_map<uint64_t, size_t> byId;
    for (size_t i = own; i < plan.lines.size(); ++i) byId[plan.lines[i].id] = i;
    std::vector<PlannedLine> tail;
    std::vector<size_t> fresh;
    std::unordered_set<uint64_t> kept;
    for (size_t w = 0; w < wanted.size(); ++w) {
      const PlannedLine& parent = plan.lines[wanted[w].first->index];
      auto old = wantedIds[w] ? byId.find(wantedIds[w]) : byId.end();
      if (old != byId.end()) {
        kept.insert(wantedIds[w]);
        tail.push_back(std::move(plan.lines[old->second]));
        continue;
      }
      PlannedLine added;
      std::vector<std::string> args = lineArguments(parent.line);
      for (const char* arg : {"-o", "", "-d", ""}) args.emplace_back(arg);
      args[args.size() - 3] = wanted[w].second->path;
      added.line = filledInLine(parent.line.number, std::move(args));
      added.fileLine = parent.fileLine;
      // A page the lists added before keeps its id, also when its line was let go meanwhile.
      added.id = wantedIds[w] ? wantedIds[w] : plan.nextId++;
      kept.insert(added.id);
      wantedIds[w] = added.id;
      book.addedIds[std::make_pair(parent.id, wanted[w].second->path)] = added.id;
      BookedLine& booked = book.lines[added.id];
      booked.added = true;
      booked.parent = parent.id;
      fresh.push_back(own + tail.size());
      tail.push_back(std::move(added));
    }
    for (uint64_t id : present) {
      if (kept.count(id)) continue;
      gone->push_back(id);
      plan.added.origins.erase(id);
      book.lines.erase(id);
    }
    for (auto it = book.addedIds.begin(); it != book.addedIds.end();) {
      it = book.lines.count(it->second) ? std::next(it) : book.addedIds.erase(it);
    }
    plan.lines.resize(own);
    for (PlannedLine& line : tail) plan.lines.push_back(std::move(line));
    planAddedLines(plan, fresh, workers);
    if (addedOnly) {
      checkAddedLines(plan, own, workers);
    } else {
      checkLines(plan, workers);
    }
  }
  for (size_t w = 0; w < wanted.size(); ++w) {
    const PlannedLine& parent = plan.lines[wanted[w].first->index];
    plan.added.origins[wantedIds[w]] = addedOrigin(plan, parent);
    listed->push_back(ListedPage{own + w, wanted[w].first, wanted[w].second});
  }
}

// The titles that the lists' menus take from pages, by the links and names they look them up by.
void findMenuTitles(const std::vector<ListLine>& lines,
                    const std::vector<const ListEntry*>& entries, MenuTitleTable* titles) {
  std::set<const Menu*> menus;
  for (const ListLine& line : lines) {
    if (line.booked->menu) menus.insert(line.booked->menu.get());
  }
  if (menus.empty()) return;
  std::unordered_map<std::string_view, const ListEntry*> byPath;
  for (const ListEntry* entry : entries) byPath.emplace(entry->path, entry);
  for (const Menu* menu : menus) {
    for (const auto& page : titlePages(*menu)) {
      for (const char* suffix : {"", ".de", ".en"}) {
        std::string link = page.first + suffix;
        std::string path = link;
        while (!path.empty() && path[0] == '/') path.erase(0, 1);
        std::string normal;
        if (!normalPagePath(path, &normal)) continue;
        auto found = byPath.find(normal);
        if (found == byPath.end()) continue;
        const std::string* value = found->second->tag(page.second);
        (*titles)[std::make_pair(link, page.second)] =
            MenuTitle{value != nullptr, value ? *value : std::string()};
      }
    }
  }
}

// The titles the page's menu takes from pages, as it finds them: for the digest of what it shows.
std::vector<std::string> menuTitlesOf(const Menu& menu, const MenuTitleTable& titles,
                                      const std::string& path) {
  std::vector<std::string> shown;
  for (const auto& page : titlePages(menu)) {
    std::string title = "none";
    for (const std::string& link : menuTitleLinks(page.first, path)) {
      auto found = titles.find(std::make_pair(link, page.second));
      if (found == titles.end()) continue;
      title = link + '\0' + (found->second.defined ? "=" + found->second.title : "");
      break;
    }
    shown.push_back(page.first + '\0' + page.second + '\0' + title);
  }
  return shown;
}

// True when the pages of the batch file's line numbered `number` may be in the sets of `line`.
bool mayListPagesOfLine(const BatchPlan& plan, const ListLine& line, size_t number) {
  std::string output;
  bool found = false;
  for (const PatternFileLine& pattern : plan.patternLines) {
    if (pattern.line.number != number) continue;
    std::vector<std::string> args = lineArguments(pattern.line);
    for (size_t a = 0; a + 1 < args.size(); ++a) {
      if (args[a] == "-o") {
        output = args[a + 1];
        found = true;
      }
    }
  }
  if (!found) return true;
  for (const auto& spec : line.group->specs) {
    if (mayHoldPagesOf(spec.second.pattern, output)) return true;
  }
  return false;
}

// The files that a dependency file of the page names beside its own: those of every page of its
// sets, of the pages its menu takes titles from, and the folders the batch's patterns search.
void findDependencies(const BatchPlan& plan, const ListLine& line, const ListPass& pass,
                      PageLists* lists) {
  std::unordered_set<std::string> seen;
  auto add = [&](const ListEntry& entry) {
    lists->newestDependency = std::max(lists->newestDependency, entry.newestSource);
    for (size_t at = 0, end; at < entry.sources.size(); at = end + 1) {
      end = entry.sources.find('\0', at);
      std::string source = entry.sources.substr(at, end - at);
      if (seen.insert(source).second) lists->dependencies.push_back(std::move(source));
    }
  };
  for (const SortedSet* set : line.group->sets) {
    if (!set) continue;
    for (uint32_t i : set->order) add(*pass.entries[i]);
  }
  if (line.booked->menu) {
    std::set<std::string> linked;
    for (const auto& title : pass.titles) linked.insert(title.first.first);
    for (const ListEntry* entry : pass.entries) {
      if (linked.count(entry->path)) add(*entry);
    }
  }
  // Where a new page may come: the folders that the pattern lines search whose pages may be in
  // the sets.
  for (const PatternSearch& search : plan.searches) {
    if (!mayListPagesOfLine(plan, line, search.line)) continue;
    for (const std::string& folder : search.folders) {
      if (!folder.empty() && seen.insert(folder).second) lists->dependencies.push_back(folder);
    }
  }
}

// What the page's lists show.
void resolvePage(const BatchPlan& plan, const ListedPage& page, const ListPass& pass,
                 const ListSelection& which, PageLists* lists) {
  const ListLine& line = *page.line;
  const ListGroup& group = *line.group;
  const MadePage& made = *page.made;
  lists->path = made.path;
  lists->given = made.given;
  lists->error = line.split.error;
  if (page.made == &line.split.pages[0]) lists->warnings = line.split.warnings;
  for (const auto& error : group.errors) {
    ResolvedList failed;
    failed.error = error.second;
    lists->lists.emplace(error.first, std::move(failed));
  }
  for (size_t s = 0; s < group.specs.size(); ++s) {
    const auto& spec = group.specs[s];
    lists->lists[group.keys[s]] = resolveListIn(*pass.sets, group.sets[s], spec.second, spec.first,
                                                made.path, made.role, line.split.valuePages);
  }
  std::vector<std::string> titles;
  if (line.booked->menu) {
    lists->menuTitles = &pass.titles;
    titles = menuTitlesOf(*line.booked->menu, pass.titles, made.path);
  }
  lists->digest = listsDigest(*lists, line.booked->uses.entryNames, titles);
  const PlannedLine& own = plan.lines[page.index];
  if (page.index == line.index && own.writesDepFile) {
    findDependencies(plan, line, pass, lists);
    lists->byDates = which.byDates;
  }
}

// True when the page, which the first pass looked at (`probed`), is up to date without a second
// look: its files are older than it, its record says it was made from them and shows what its
// lists show now, and there is nothing to write (a dependency file) or to say (-v).
bool settled(const BatchPlan& plan, const PlannedLine& line, const PageProbe& probed,
             const PageLists& lists, const ListSelection& which) {
  if (which.byDates || plan.common.verbose || !lists.error.empty() || !probed.kept().ownUpToDate ||
      !line.hasRecord || line.settingsChanged || line.writesDepFile) {
    return false;
  }
  return matchesRecordDigest(&line.record, outputOf(line),
                             listPageDigest(probed.ownSources, lists.digest));
}

// The digest of the batch's lines as a first pass over every one of them found them, none
// failed: each one's output, its settings and, for a page, its files and whether it lists
// pages. What every list of the batch shows follows from these (the pages' meta-tags come from
// their files and settings), and so do the pages that lists add; false when a line was not
// looked at whole.
bool batchDigest(const BatchPlan& plan, const std::vector<size_t>& order,
                 const std::vector<PageProbe>& probes, uint64_t* digest) {
  WordDigest words;
  words.add(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const PlannedLine& line = plan.lines[order[k]];
    const PageProbe& probe = probes[k];
    if (!line.scanned || !line.refusal.empty()) return false;
    std::string_view path = line.writesOutput ? line.written[0].path : std::string_view();
    words.add(path.data(), path.size());
    words.add(line.digest);
    words.add(probe.looked ? (probe.listsPages ? 2 : 1) : 0);
    if (!probe.looked) continue;
    if (!probe.walkedWhole) return false;
    words.add(probe.ownSources);
  }
  *digest = words.hash;
  return true;
}

// The last name of `path`, after its last separator.
std::string_view lastNameOf(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// What the record of a page that lists pages says of the batch's pages: their digest (`batch`),
// the page's own files (`own`), and the pages its lists add, by their absolute paths in order
// (as the record names them): never 0.
uint64_t listsDigestOf(uint64_t batch, uint64_t own, std::vector<std::string_view> added) {
  std::sort(added.begin(), added.end());
  WordDigest words;
  words.add(batch);
  words.add(own);
  words.add(added.size());
  for (std::string_view path : added) words.add(path.data(), path.size());
  return words.hash == 0 ? 1 : words.hash;
}

// The pages that lists added in this batch as its record holds them, by their lists' origins:
// their absolute paths.
std::unordered_map<std::string_view, std::vector<std::string_view>> recordedAddedPages(
    const BatchPlan& plan) {
  std::unordered_map<std::string_view, std::vector<std::string_view>> added;
  const size_t prefix = sizeof kAddedOrigin - 1;
  for (const auto& entry : plan.record.files.records()) {
    const RecordedFile& file = entry.value;
    if (file.kind != RecordedFile::Page || file.batch != plan.recordedName ||
        file.origin.compare(0, prefix, kAddedOrigin) != 0) {
      continue;
    }
    added[file.origin].push_back(file.path);
  }
  return added;
}

// The output path, as lists name it, of the page that the record names by the absolute `path`;
// false for one outside the folder the batch works in.
bool pageOfRecordedPath(const BatchPlan& plan, std::string_view path, std::string* page) {
  const std::string& work = plan.workAbsolute;
  if (work.empty() || path.size() <= work.size() + 1 || path.compare(0, work.size(), work) != 0 ||
      (path[work.size()] != '/' && path[work.size()] != '\\')) {
    return false;
  }
  std::string relative(path.substr(work.size() + 1));
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return normalPagePath(relative, page);
}

// True when the page of `line` is the file its record says was written, made with its settings
// now, and none of the files it is made from is newer than it (`newest`): all but what its
// lists show; with nothing to write beside it (a dependency file) or to say (-v).
bool matchesOwnRecord(const BatchPlan& plan, const PlannedLine& line, int64_t newest) {
  if (plan.common.verbose || !line.scanned || !line.refusal.empty() || !line.writesOutput ||
      line.writesDepFile || !line.hasRecord || line.settingsChanged) {
    return false;
  }
  const PlannedWrite& output = line.written[0];  // as outputOf finds it, with no path copied
  const FileStatus& status = output.status;
  return output.exists && status.kind == FileKind::Regular &&
         status.identity == line.record.identity && status.size == line.record.size &&
         status.modifiedNanos == line.record.modifiedNanos && newest <= status.modifiedNanos;
}

// A whole batch whose first pass failed nowhere, its digest `batch`: true when every page that
// lists pages, and every page that lists add, is up to date by its record without a look at what
// the lists show, each one noted in `pass` as settled. Each such page's record holds the digest of
// the batch's pages, its own files and the pages its lists add (listsDigestOf) as they were when it
// was made: while that digest is the same, so is what its lists show. The pages that lists add are
// taken from the record, and their lines placed in the plan; false when one page is not up to
// date so (nothing is then settled; the lines placed stay for the list pass to place again).
bool settleWholeBatch(BatchPlan& plan, ListBook& book, uint64_t batch,
                      const std::vector<size_t>& order, const std::vector<PageProbe>& probes,
                      LineWorkers& workers, ListPass* pass) {
  auto recorded = recordedAddedPages(plan);
  std::unordered_set<std::string_view> recordedNames;
  for (const auto& origin : recorded) recordedNames.insert(lastNameOf(origin.first));
  static const std::vector<std::string_view> kNone;
  // One group for the lines whose lists add pages, one for the others.
  ListGroup adding;
  adding.splits = true;
  // The lines whose lists add no pages, settled as they are.
  std::vector<size_t> ownPages;
  std::vector<const PageProbe*> ownProbes;
  std::vector<uint64_t> ownDigests;
  std::vector<ListLine> lines;
  std::vector<uint64_t> digests;
  std::vector<const PageProbe*> lineProbes;
  for (size_t k = 0; k < order.size(); ++k) {
    const PageProbe& probe = probes[k];
    if (!probe.listsPages) continue;
    const PlannedLine& line = plan.lines[order[k]];
    if (!probe.kept().ownUpToDate || !matchesOwnRecord(plan, line, probe.newestSource))
      return false;
    // The origin ends in the name of the page's file: most pages need not spell it.
    auto found = recorded.end();
    if (recordedNames.count(lastNameOf(line.written[0].path))) {
      found = recorded.find(addedOrigin(plan, line));
    }
    const std::vector<std::string_view>& added = found != recorded.end() ? found->second : kNone;
    uint64_t digest = listsDigestOf(batch, probe.ownSources, added);
    if (line.record.lists != digest) return false;
    if (added.empty()) {
      ownPages.push_back(order[k]);
      ownProbes.push_back(&probe);
      ownDigests.push_back(digest);
      continue;
    }
    ListLine listed;
    listed.index = order[k];
    listed.group = &adding;
    listed.split.pages.resize(1 + added.size());
    listed.split.pages[0].path = pagePathOf(line);
    for (size_t a = 0; a < added.size(); ++a) {
      if (!pageOfRecordedPath(plan, added[a], &listed.split.pages[1 + a].path)) return false;
    }
    lines.push_back(std::move(listed));
    digests.push_back(digest);
    lineProbes.push_back(&probe);
  }
  std::vector<ListedPage> listed;
  placeAddedLines(plan, book, lines, workers, &listed, &pass->gone, true);
  // The pages lists add: made from the files of their list's page.
  for (const ListedPage& page : listed) {
    size_t l = static_cast<size_t>(page.line - lines.data());
    if (page.made != &page.line->split.pages[0] &&
        (!matchesOwnRecord(plan, plan.lines[page.index], lineProbes[l]->newestSource) ||
         plan.lines[page.index].record.lists != digests[l])) {
      return false;
    }
  }
  pass->settled = std::move(ownPages);
  pass->settledProbes = std::move(ownProbes);
  pass->settledDigests = std::move(ownDigests);
  for (const ListedPage& page : listed) {
    size_t l = static_cast<size_t>(page.line - lines.data());
    pass->settled.push_back(page.index);
    pass->settledProbes.push_back(lineProbes[l]);
    pass->settledDigests.push_back(digests[l]);
  }
  return true;
}

}  // namespace

void dropAddedLines(BatchPlan& plan, const ListBook& book) {
  size_t own = 0;
  while (own < plan.lines.size() && !book.isAdded(plan.lines[own].id)) ++own;
  plan.lines.resize(own);
}

bool ListBook::isAdded(uint64_t id) const {
  auto found = lines.find(id);
  return found != lines.end() && found->second.added;
}

void planListPass(BatchPlan& plan, ListBook& book, const std::vector<size_t>& order,
                  std::vector<PageProbe>& probes, const ListSelection& which, LineWorkers& workers,
                  ListPass* pass) {
  // A batch whose pages list none has nothing to do here (a watch keeps what it found).
  bool lists = book.listLines > 0;
  for (const PageProbe& probe : probes) lists = lists || probe.listsPages;
  if (!lists && !which.keep) return;
  // A whole batch knows the digest of its pages, which the records of the pages that list pages
  // keep: while it is the same, nothing their lists show has changed.
  uint64_t batch = 0;
  bool whole = which.all && !which.byDates && which.cleanFirstPass &&
               batchDigest(plan, order, probes, &batch);
  if (whole && !which.keep && settleWholeBatch(plan, book, batch, order, probes, workers, pass))
    return;
  noteFirstPass(plan, book, order, probes);
  forgetGoneLines(plan, book);
  if (book.listLines == 0) return;
  // Every page of the batch's lines, as lists show it; then the lines whose pages list pages.
  std::vector<ListLine> lines;
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    auto found = book.lines.find(plan.lines[i].id);
    if (found == book.lines.end() || found->second.added || !found->second.isPage) continue;
    pass->entries.push_back(&found->second.entry);
    if (found->second.listsPages && plan.lines[i].refusal.empty()) {
      ListLine line;
      line.index = i;
      line.booked = &found->second;
      lines.push_back(std::move(line));
    }
  }
  pass->sets.reset(new SetBook(pass->entries));
  SideBySide sideBySide = [&workers](size_t count, const std::function<void(size_t)>& job) {
    forEachLine(workers, count, [&job](size_t i, size_t) { job(i); });
  };
  // The lists are read once for all the lines whose tags are the same, and their sets are made
  // ready side by side (a sitemap's later, once the pages that lists add are known).
  std::unordered_map<std::string, std::unique_ptr<ListGroup>> groups;
  std::vector<std::pair<const ListRequest*, bool>> specs;
  for (ListLine& line : lines) {
    std::unique_ptr<ListGroup>& group = groups[groupKeyOf(line.booked->uses)];
    if (!group) {
      group.reset(new ListGroup);
      readGroup(line.booked->uses, group.get());
      for (const auto& spec : group->specs) {
        if (spec.first != ListKind::Sitemap) specs.emplace_back(&spec.second, false);
      }
    }
    line.group = group.get();
  }
  pass->sets->prepareAll(specs, &sideBySide);
  for (ListLine& line : lines) {
    const std::string& path = line.booked->entry.path;
    if (line.group->splits) {
      line.split = splitPage(path, line.group->ofLists, *pass->sets);
    } else {
      line.split.pages.emplace_back();
      line.split.pages[0].path = path;
    }
  }
  std::vector<ListedPage> listed;
  placeAddedLines(plan, book, lines, workers, &listed, &pass->gone, false);
  // The pages lists add are in sitemaps, and give menus their titles.
  for (const ListedPage& page : listed) {
    if (page.made == &page.line->split.pages[0]) continue;
    ListEntry entry = page.line->booked->entry;
    entry.path = page.made->path;
    entry.generated = true;
    pass->added.push_back(std::move(entry));
  }
  for (const ListEntry& entry : pass->added) {
    pass->entries.push_back(&entry);
    pass->sets->addGenerated(&entry);
  }
  specs.clear();
  for (auto& group : groups) {
    for (const auto& spec : group.second->specs) {
      if (spec.first == ListKind::Sitemap) specs.emplace_back(&spec.second, true);
    }
  }
  pass->sets->prepareAll(specs, &sideBySide);
  for (auto& group : groups) {
    for (const auto& spec : group.second->specs) {
      group.second->sets.push_back(pass->sets->find(spec.second, spec.first == ListKind::Sitemap));
    }
  }
  findMenuTitles(lines, pass->entries, &pass->titles);
  std::vector<PageLists> resolved(listed.size());
  forEachLine(workers, listed.size(),
              [&](size_t k, size_t) { resolvePage(plan, listed[k], *pass, which, &resolved[k]); });
  // The pages to make now.
  std::unordered_map<size_t, size_t> looked;  // plan index -> place in `order`
  looked.reserve(order.size());
  for (size_t k = 0; k < order.size(); ++k) looked.emplace(order[k], k);
  // What the record of each list line's pages is to say of the batch's pages.
  std::unordered_map<const ListLine*, uint64_t> digests;
  if (whole) {
    std::unordered_map<const ListLine*, std::vector<std::string>> added;
    for (const ListedPage& page : listed) {
      std::vector<std::string>& paths = added[page.line];
      if (page.made != &page.line->split.pages[0]) {
        paths.push_back(absoluteInBatch(plan, std::string(plan.lines[page.index].written[0].path)));
      }
    }
    for (const auto& line : added) {
      auto first = looked.find(line.first->index);
      if (first == looked.end()) continue;
      std::vector<std::string_view> paths(line.second.begin(), line.second.end());
      digests[line.first] = listsDigestOf(batch, probes[first->second].ownSources, paths);
    }
  }
  auto digestOf = [&digests](const ListLine* line) {
    auto found = digests.find(line);
    return found != digests.end() ? found->second : 0;
  };
  std::unordered_set<size_t> selected;
  if (which.selected) selected.insert(which.selected->begin(), which.selected->end());
  for (size_t k = 0; k < listed.size(); ++k) {
    const ListedPage& page = listed[k];
    BookedLine& booked = book.lines[plan.lines[page.index].id];
    bool take;
    if (which.selected) {
      take = selected.count(page.line->index) != 0;
    } else if (which.all) {
      take = true;
    } else {
      take =
          looked.count(page.line->index) || !booked.hasShown || booked.shown != resolved[k].digest;
    }
    if (!take) continue;
    auto first = looked.find(page.index);
    const PageProbe* probed = first != looked.end() ? &probes[first->second] : nullptr;
    if (probed && settled(plan, plan.lines[page.index], *probed, resolved[k], which)) {
      pass->settled.push_back(page.index);
      pass->settledProbes.push_back(probed);
      pass->settledDigests.push_back(digestOf(page.line));
      booked.hasShown = true;
      booked.shown = resolved[k].digest;
      continue;
    }
    pass->order.push_back(page.index);
    pass->lists.push_back(std::move(resolved[k]));
    pass->probed.push_back(probed);
    pass->listsDigests.push_back(digestOf(page.line));
  }
}

void noteListsShown(ListBook& book, const BatchPlan& plan, const ListPass& pass,
                    const std::vector<bool>& failed) {
  for (size_t k = 0; k < pass.order.size(); ++k) {
    if (failed[k]) continue;
    BookedLine& booked = book.lines[plan.lines[pass.order[k]].id];
    booked.hasShown = true;
    booked.shown = pass.lists[k].digest;
  }
}
