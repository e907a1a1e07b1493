// Making a planned batch's pages: every line, or the lines a watch round selects, up to a
// number of pages at once on threads that share the files they read; each page's messages as
// one block, in the order of the lines, and a last line that counts them; then the settings
// each page was made with are recorded.
#ifndef VELMORA_BATCH_MAKE_BATCH_H_
#define VELMORA_BATCH_MAKE_BATCH_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/list_sets.h"
#include "page/page.h"
#include "template/page_sources.h"

class LineWorkers;

/// A page of a making that failed: its line's index, its output (empty for none) and its
/// message lines.
struct FailedPage {
  size_t index = 0;
  std::string output;
  std::string messages;
};

/// What to make, and what the making found.
struct BatchMaking {
  /// The lines to make, by index, in order; null: every line.
  const std::vector<size_t>* lines = nullptr;
  /// The plan was made before an earlier making: each line's files are examined again first.
  bool examineAgain = false;
  bool quiet = false;  ///< no last line when no page was made and none failed
  /// Keep what the pages were made from, the pages written and the failures (below).
  bool keepResults = false;
  /// Remove what the batch made before and no line makes now (see unmade_files.h).
  bool removeUnmade = false;
  /// Called once the last page is in place, before the settings are recorded.
  std::function<void()> pagesDone;
  /// When set, called on each page's own thread as soon as it is done, before its texts are let
  /// go: the line's index, the page, how it ended, and the bytes of a page made (kept as they
  /// were written, for the link check to read them there).
  std::function<void(size_t line, Page& page, PageOutcome outcome, const std::string& bytes)>
      pageDone;
  /// What the lists know of the batch's pages, kept from one making to the next (a watch);
  /// null: the making's own.
  ListBook* lists = nullptr;
  /// The lines that are not to be made are looked at all the same, for what the lines to make
  /// list (-p); the pages of those that list pages are then made as make decides, by dates.
  bool lookAtOthers = false;
  // What it found.
  /// For each page made (its line, by index, in `sourceLines`): the files its page was made
  /// from, with their statuses as the page found them (their texts let go); for a page that
  /// failed before it looked at its files, those its command line names, as they are now. The
  /// pages that list pages come after the others, and so do the pages lists add.
  std::vector<std::vector<SourceFile>> sources;
  std::vector<size_t> sourceLines;
  /// The lines (by id) of the pages that lists added before and add no more.
  std::vector<uint64_t> goneLines;
  std::vector<std::string> madeOutputs;  ///< the pages written
  std::vector<FailedPage> failures;
  size_t made = 0, failed = 0;
};

/// Makes the pages of `plan` that `making` asks for, on up to `jobs` threads of `workers`
/// (`threadFailure` says why the system would not start as many as `jobs`), then records their
/// settings. Returns the exit status: 0 when no page failed.
int makeBatch(BatchPlan& plan, BatchMaking& making, LineWorkers& workers, size_t jobs,
              const std::string& threadFailure);

#endif  // VELMORA_BATCH_MAKE_BATCH_H_
