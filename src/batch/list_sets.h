// The lists of a batch, between its two passes: what the first pass found of every page (kept
// by a watch from round to round), the pages that lists add to the plan as lines of their own
// (the parts of a page, the pages of values) and those they no longer add, and for the second
// pass, the pages that list pages with what each one's lists show. A batch whose pages are
// all as its record says, the pages that list pages among them, finds them up to date without
// knowing what any list shows.
#ifndef VELMORA_BATCH_LIST_SETS_H_
#define VELMORA_BATCH_LIST_SETS_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "batch/batch_plan.h"
#include "lists/page_lists.h"
#include "lists/set_book.h"
#include "page/page.h"

class LineWorkers;

/// What the lists know of one line's page.
struct BookedLine {
  bool isPage = false;  ///< a page whose files were looked at (not a copy, nor a line in error)
  ListEntry entry;
  bool listsPages = false;
  ListTagUse uses;
  std::shared_ptr<const Menu> menu;  ///< when its menu takes titles from pages
  bool added = false;                ///< a page that a list adds
  uint64_t parent = 0;               ///< for such a page: its list's line
  bool hasShown = false;             ///< it was made or found up to date with lists that showed
  uint64_t shown = 0;                ///< the digest of what they showed
};

/// Every line's page as the lists know it, by line id.
struct ListBook {
  std::unordered_map<uint64_t, BookedLine> lines;
  size_t listLines = 0;  ///< of them, those whose pages list pages
  /// The pages lists add, by their list's line and their path: their lines' ids.
  std::map<std::pair<uint64_t, std::string>, uint64_t> addedIds;
  bool isAdded(uint64_t id) const;
};

/// Which pages that list pages the second pass makes: every one (a batch), those of the lines
/// that the first pass looked at and those whose lists show something else now (a watch's
/// round), or those of `selected` lines only (-p: made as make decides, by dates).
struct ListSelection {
  bool keep = false;  ///< the book is kept for the next making (a watch)
  bool all = true;
  const std::vector<size_t>* selected = nullptr;  ///< plan indexes; null for none
  bool byDates = false;
  bool cleanFirstPass = false;  ///< no page of the first pass failed
};

/// What the second pass makes: its lines (plan indexes), each with what its lists show and what
/// the first pass found of it (null when it did not look at it). It holds what the lists point
/// into: keep it while the pass runs.
struct ListPass {
  std::vector<size_t> order;
  std::vector<PageLists> lists;
  std::vector<const PageProbe*> probed;
  /// For each page of `order`: what its record is to say of the batch's pages (0 for nothing):
  /// while that is what the record says, and its own files are as they were, the page is up
  /// to date whatever its lists show.
  std::vector<uint64_t> listsDigests;
  std::vector<uint64_t> gone;  ///< lines of pages that lists added and add no more
  /// The lines of pages that list pages (by index), found up to date without a second look:
  /// the first pass's look at them, and their record, say so.
  std::vector<size_t> settled;
  std::vector<const PageProbe*> settledProbes;
  std::vector<uint64_t> settledDigests;   ///< for each of `settled`: as `listsDigests`
  std::vector<const ListEntry*> entries;  ///< of the lines' pages, then of the pages lists add
  std::deque<ListEntry> added;
  std::unique_ptr<SetBook> sets;
  MenuTitleTable titles;
};

/// After the first pass over the lines `order` of `plan` (`probes` for each): notes what it
/// found in `book`, adds to `plan` the lines of the pages lists add (and takes away those they
/// add no more), and fills `pass` with the pages that list pages to make now, by `which`.
void planListPass(BatchPlan& plan, ListBook& book, const std::vector<size_t>& order,
                  std::vector<PageProbe>& probes, const ListSelection& which, LineWorkers& workers,
                  ListPass* pass);

/// Lets go of the lines of the pages that lists add, before the plan's lines are found again
/// (a watch's pattern lines): the next list pass adds them again, under the ids they had.
void dropAddedLines(BatchPlan& plan, const ListBook& book);

/// After the second pass: the pages of `pass` that did not fail (by `failed`, for each of its
/// lines) showed what their lists show, as `book` keeps it for the next round.
void noteListsShown(ListBook& book, const BatchPlan& plan, const ListPass& pass,
                    const std::vector<bool>& failed);

#endif  // VELMORA_BATCH_LIST_SETS_H_
