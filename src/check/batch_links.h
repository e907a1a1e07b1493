// The link check of a run: after a batch (or a watch round, or a page made alone when asked),
// every local link of its pages is checked against the pages and files the batch makes and the
// files of the folder velmora works in, and each broken one is a warning that names the page
// and the place in the file where the link was written.
#ifndef VELMORA_CHECK_BATCH_LINKS_H_
#define VELMORA_CHECK_BATCH_LINKS_H_

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_plan.h"
#include "page/settings.h"

class LineWorkers;

/// What a check found.
struct LinksChecked {
  size_t pages = 0;  ///< the pages checked
  size_t links = 0;  ///< the addresses found in them
  size_t external = 0;
  size_t broken = 0;
  /// The warnings, page by page: its output (as -o names it) and its message lines.
  std::vector<std::pair<std::string, std::string>> warnings;
  /// Each page checked, relative to the site's folder, and the files its links lead to.
  std::vector<std::string> sitePaths;
  std::vector<std::vector<std::string>> targets;
  std::vector<size_t> pageLinks, pageExternal;  ///< the addresses of each, and its external ones
  std::set<size_t> brokenPages;                 ///< the pages (by index) with a broken link
};

/// The pages of `plan` whose links are checked by default: those of the lines that write one and
/// do not silence the check (-wb).
std::vector<size_t> checkedLines(const BatchPlan& plan);

/// Checks the links of the pages of the lines `lines` of `plan` (as checkedLines gives them);
/// the warnings are written to standard error, then a line that counts the broken links (when
/// there are any). With `remember`, what the check finds is kept beside the batch's record,
/// and a page found as the last check left it is not read again (see link_memory.h).
LinksChecked checkBatchLinks(BatchPlan& plan, const std::vector<size_t>& lines,
                             LineWorkers* workers, bool remember);

/// Checks the links of the page `settings` make, made alone, against the folder velmora works
/// in; reported as checkBatchLinks reports them.
LinksChecked checkPageLinks(const Settings& settings, FileSystem& fileSystem);

/// The exit status of a run whose pages ended with `status`, after its check found `checked`:
/// with --links=error, 1 when a link is broken.
int statusAfterCheck(const RunOptions& run, int status, const LinksChecked& checked);

/// Whether a run's pages are checked: a batch's unless --links=off or -wb among the common
/// options, a page made alone, or pages of a batch made one at a time (-p), only when --links
/// asks for it.
bool checksLinks(const RunOptions& run, const Settings& common);

#endif  // VELMORA_CHECK_BATCH_LINKS_H_
