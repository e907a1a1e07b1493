// The watch mode of a batch: the batch is made once, then made again in part whenever a file
// that its pages are made from changes, only the pages made from that file, until the process
// is asked to stop.
#ifndef VELMORA_RUN_WATCH_RUN_H_
#define VELMORA_RUN_WATCH_RUN_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page/settings.h"
#include "platform/file_system.h"
#include "text/page_error.h"
#include "watch/batch_watch.h"

/// What shows the pages while they are watched (a preview server): it hears of every round.
class PageServer {
 public:
  virtual ~PageServer() = default;
  /// Called as soon as the round's pages are in place.
  virtual void roundDone(const WatchRoundReport& round) = 0;
};

/// Starts what `run.serve` asks for, serving the files of `fileSystem` (the run's own), or says
/// why it cannot (a usage error for a bad address); the program gives the preview server, and
/// tests one of their own.
using PageServerStart = std::function<std::unique_ptr<PageServer>(
    const RunOptions& run, FileSystem& fileSystem, PageError* error)>;

/// Makes the batch of `run` (with run.watch set), then watches it; with run.serve, serves the
/// pages with what `startServer` starts, before the first build. Returns the exit status: 0
/// when the last round left no page failed.
int runBatchWatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
                  const PageServerStart& startServer);

#endif  // VELMORA_RUN_WATCH_RUN_H_
