// What a batch shows: each page's messages as one block, in the order of the batch file's lines,
// the banner once, and a last line that counts the pages. On a terminal one status line is
// rewritten in place instead of a progress line per page, with warnings and errors above it.
#ifndef VELMORA_BATCH_BATCH_REPORT_H_
#define VELMORA_BATCH_BATCH_REPORT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "page/page.h"

/// One page of a batch once it is done.
struct PageResult {
  bool done = false;
  bool skipped = false;  ///< a line that this run does not make (a round makes some lines only)
  PageOutcome outcome = PageOutcome::Failed;
  std::string outputPath;
  Messages messages;
};

/// The state of a batch's report.
struct BatchReport {
  size_t total = 0;
  bool terminal = false;  ///< standard error is a terminal
  bool bannerShown = false;
  size_t statusWidth = 0;  ///< the columns the status line takes on the terminal; 0 when none
  size_t made = 0, upToDate = 0, failed = 0;
};

/// Begins the report of a batch of `total` pages; with `verbose`, shows the banner.
BatchReport startBatchReport(size_t total, bool verbose);

/// Shows a page's block, and counts it.
void showPageResult(BatchReport& report, const PageResult& result);

/// Shows the blocks of pages done together, in their order, in as few writes as they allow.
void showPageResults(BatchReport& report, const std::vector<PageResult>& results);

/// On a terminal, rewrites the status line: pages done, and the page named (the last one done,
/// or the one being made), its end when it is long, control bytes escaped.
void showProgress(BatchReport& report, size_t done, const std::string& page);

/// The columns that the UTF-8 `text` takes on a terminal: East Asian wide characters take two,
/// combining marks none, every other character one.
size_t terminalWidth(const std::string& text);

/// The end of `text` that takes at most `columns` columns, cut at a character boundary; with
/// "..." in front of it (counted in `columns`) when it is cut.
std::string endOfWidth(const std::string& text, size_t columns);

/// Clears the status line, and writes nothing in its place.
void clearBatchStatus(BatchReport& report);

/// Clears the status line and writes the last line; returns the batch's exit status.
int finishBatchReport(BatchReport& report);

#endif  // VELMORA_BATCH_BATCH_REPORT_H_
