// The watch mode of a batch: the batch is made once, then made again in part whenever a file
// that its pages are made from changes, only the pages made from that file, until the process
// is asked to stop.
#ifndef VELMORA_DRIVER_WATCH_RUN_H_
#define VELMORA_DRIVER_WATCH_RUN_H_

#include <functional>
#include <string>
#include <vector>

#include "driver/batch.h"
#include "driver/settings.h"
#include "platform/file_system.h"

/// What a round of the watch mode did, for what shows its pages (a preview server).
struct WatchRoundReport {
  std::vector<std::string> madeOutputs;  ///< the pages written
  std::vector<FailedPage> failures;      ///< the pages that failed, with their messages
};

/// Makes the batch of `run` (with run.watch set), then watches it; `afterRound`, when given,
/// hears of every round (the first build included). Returns the exit status: 0 when the last
/// round left no page failed.
int runBatchWatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
                  const std::function<void(const WatchRoundReport&)>& afterRound = nullptr);

#endif  // VELMORA_DRIVER_WATCH_RUN_H_
