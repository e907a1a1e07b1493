#include "run/watch_run.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "page/make_page.h"
#include "platform/file_watch.h"
#include "platform/stop_signal.h"
#include "text/read_file.h"
#include "watch/watch_loop.h"

namespace {

void tell(const std::string& message) {
  std::string line = message + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
  fflush(stderr);
}

}  // namespace

int runBatchWatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
                  const PageServerStart& startServer) {
  std::unique_ptr<PageServer> server;
  if (run.serve) {
    PageError error;
    if (startServer) server = startServer(run, fileSystem, &error);
    if (!server) {
      Messages messages;
      if (error.isUsage()) {
        reportUsageError(messages, error);
      } else {
        writeError(messages, error);
      }
      return 1;
    }
  }
  // A stop asked for from now on ends the work under way as it would end, then the watch.
  catchStopSignals();
  std::function<void(const WatchRoundReport&)> afterRound;
  if (server) {
    afterRound = [&server](const WatchRoundReport& round) { server->roundDone(round); };
  }
  BatchWatch watch(run, common, fileSystem, afterRound);
  RoundResult first = watch.first();
  WatchOptions options;
  options.forcePolling = run.poll;
  std::unique_ptr<FileWatcher> watcher = newFileWatcher(options);
  LoopHooks hooks;
  hooks.notice = tell;
  bool announced = false;
  auto round = [&](const WatchRound& changes) {
    RoundResult result = watch.round(changes);
    if (!announced && watch.madeOnce()) {
      // After the first round, which looks at what changed while the watches were set up (or,
      // for a batch file that was missing, after the round that made its pages first).
      tell("watching " + std::to_string(watch.watchedFiles()) + " files by " + watcher->method() +
           " (Ctrl+C ends)");
      announced = true;
    }
    return result;
  };
  LoopEnd end = runWatchLoop(*watcher, first, round, LoopOptions(), hooks, steadyLoopClock());
  server.reset();
  return end.lastRoundClean ? 0 : 1;
}
