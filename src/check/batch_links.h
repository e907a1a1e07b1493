// The link check of a run: after a batch (or a watch round, or a page made alone when asked),
// every local link of its pages is checked against the pages and files the batch makes and the
// files of the folder velmora works in, and each broken one is a warning that names the page
// and the place in the file where the link was written. A batch's pages are checked from the
// bytes they were made of, on the threads that made them; the links of many pages that one
// place writes (an include's, a menu's) are placed once for all of them.
#ifndef VELMORA_CHECK_BATCH_LINKS_H_
#define VELMORA_CHECK_BATCH_LINKS_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/make_batch.h"
#include "page/settings.h"

class LineWorkers;

/// What a check found.
struct LinksChecked {
  size_t pages = 0;  ///< the pages checked
  size_t links = 0;  ///< the addresses found in them
  size_t external = 0;
  size_t broken = 0;
  /// When asked for: the warnings, page by page: its output (as -o names it) and its lines.
  std::vector<std::pair<std::string, std::string>> warnings;
  /// When the warnings are asked for: the lines whose pages were read anew (not told from what
  /// a check kept), and for each the paths of the site its links asked about, relative to the
  /// site's folder, and of those the ones a link names with a fragment (whose ids it needs).
  std::vector<size_t> examined;
  std::vector<std::vector<std::string>> targets, fragmentTargets;
};

/// The pages of `plan` whose links are checked by default: those of the lines that write one and
/// do not silence the check (-wb).
std::vector<size_t> checkedLines(const BatchPlan& plan);

/// How a check is made and told.
struct LinkCheckOptions {
  /// Keep what the check finds beside the batch's record, and tell a page found as the last
  /// check left it from what it kept (see link_memory.h).
  bool remember = false;
  bool pageWarnings = false;  ///< fill in LinksChecked::warnings, examined and targets
  bool timed = false;         ///< write how long the check took (-v)
};

/// The link check of one run of a batch, from before its pages are made to after.
class BatchLinks {
 public:
  /// For `plan`, planned; `lines` are the lines whose pages are checked (checkedLines).
  BatchLinks(BatchPlan& plan, std::vector<size_t> lines, LinkCheckOptions options);
  ~BatchLinks();
  BatchLinks(const BatchLinks&) = delete;
  BatchLinks& operator=(const BatchLinks&) = delete;

  /// Asks `making` for each page it makes, whose links are then found on the page's own thread
  /// from the bytes it wrote, and their places signed while its sources are at hand.
  void follow(BatchMaking& making);

  /// Checks the pages once they are made (from their bytes, from what the last check kept, or
  /// read again), writes the warnings to standard error, then a line that counts the broken
  /// links (when there are any), on the threads of `workers` (null: this one).
  LinksChecked check(LineWorkers* workers);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// Makes the batch of `run` (as runBatch does) and, when checksLinks says so, checks its pages'
/// links as they are made, keeping what the check finds beside the record (and in `checked`,
/// when given); returns the run's exit status.
int runCheckedBatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
                    LinksChecked* checked = nullptr);

/// Checks the links of the pages of the lines `lines` of `plan`, as made, read from the file
/// system (BatchLinks without following the making).
LinksChecked checkBatchLinks(BatchPlan& plan, const std::vector<size_t>& lines,
                             LineWorkers* workers, const LinkCheckOptions& options);

/// Checks the links of the page `settings` make, made alone, against the folder velmora works
/// in; reported as a batch's are.
LinksChecked checkPageLinks(const Settings& settings, FileSystem& fileSystem);

/// The exit status of a run whose pages ended with `status`, after its check found `checked`:
/// with --links=error, 1 when a link is broken.
int statusAfterCheck(const RunOptions& run, int status, const LinksChecked& checked);

/// Whether a run's pages are checked: a batch's unless --links=off or -wb among the common
/// options, a page made alone, or pages of a batch made one at a time (-p), only when --links
/// asks for it.
bool checksLinks(const RunOptions& run, const Settings& common);

#endif  // VELMORA_CHECK_BATCH_LINKS_H_
