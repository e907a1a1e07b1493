#include "driver/run.h"

#include <cstdio>

#include "driver/batch.h"
#include "driver/command_line.h"
#include "driver/page.h"
#include "driver/watch_run.h"
#include "platform/file_system.h"

namespace {

// One page, made from the command line alone.
int runOnePage(const Settings& settings, FileSystem& fileSystem) {
  SharedInputs shared(fileSystem);
  Page page;
  page.shared = &shared;
  page.settings = settings;
  return makePage(page) == PageOutcome::Failed ? 1 : 0;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, const PageServerStart& startServer) {
  // The command line is scanned once, whole: a mistake anywhere in it is reported, whatever
  // else it asks for; only a line without one shows the help or the version.
  RunOptions run;
  Settings common;
  try {
    scanCommandLine(args, &run, &common);
  } catch (const PageError& error) {
    Messages messages;
    reportUsageError(messages, error);
    return 1;
  }
  if (run.help || run.version) {
    fputs((run.help ? helpText() : versionText()).c_str(), stdout);
    return 0;
  }
  std::unique_ptr<FileSystem> fileSystem = newRealFileSystem();
  if (run.watch) return runBatchWatch(run, common, *fileSystem, startServer);
  return run.batchPath.empty() ? runOnePage(common, *fileSystem)
                               : runBatch(run, common, *fileSystem);
}
