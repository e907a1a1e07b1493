// A whole site in one run: every line of a batch file is one page, made as a run of its own
// would make it, up to a number of pages at once in threads that share the files they read.
#ifndef VELMORA_BATCH_BATCH_H_
#define VELMORA_BATCH_BATCH_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page/settings.h"
#include "platform/file_system.h"

/// One file a page was made from, as the page found it.
struct MadeFrom {
  std::string path;    ///< as the page named it
  bool known = false;  ///< the page examined it (a page that failed may not have)
  bool exists = false;
  FileStatus status;  ///< when it exists
};

/// A page of a round that failed: its line's index, its output (empty for none) and its
/// message lines.
struct FailedPage {
  size_t index = 0;
  std::string output;
  std::string messages;
};

/// A batch made again in part, as a watch mode does: which lines to make, and what the batch
/// found out about every line.
struct BatchRound {
  /// True for the lines (by their index among the batch file's lines) to make; null: all.
  std::function<bool(size_t index)> selected;
  bool quiet = false;  ///< no last line when no page was made and none failed
  // What the run found.
  bool read = false;                 ///< the batch file could be read
  size_t lines = 0;                  ///< the lines of the batch file
  std::vector<std::string> outputs;  ///< the files that the lines write
  /// The folders that the pattern lines searched: a file that comes or goes there is a page
  /// that comes or goes.
  std::vector<std::string> searchedFolders;
  /// For each line made, by index: the files its page was made from (what its command line
  /// names, and what the page found besides, such as its included files).
  std::vector<std::vector<MadeFrom>> sources;
  std::vector<std::string> madeOutputs;  ///< the pages written in this run
  std::vector<FailedPage> failures;
  size_t made = 0, failed = 0;
};

/// Makes every page of the batch file `run.batchPath` with `common` as the options common to
/// every line, in `fileSystem`; returns the exit status (0 when no page failed).
/// With `round`, makes only its selected lines and fills in what it found.
int runBatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
             BatchRound* round = nullptr);

#endif  // VELMORA_BATCH_BATCH_H_
