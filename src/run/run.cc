#include "run/run.h"

#include <cstdio>
#include <exception>
#include <new>

#include "batch/batch.h"
#include "check/batch_links.h"
#include "page/command_line.h"
#include "page/make_page.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "run/watch_run.h"
#include "text/page_error.h"

namespace {

// One page, made from the command line alone.
int runOnePage(const RunOptions& run, const Settings& settings, FileSystem& fileSystem) {
  SharedInputs shared(fileSystem);
  shared.workFolder = run.workFolder;
  shared.startFolder = run.startFolder;
  Page page;
  page.shared = &shared;
  page.settings = settings;
  if (makePage(page) == PageOutcome::Failed) return 1;
  if (!checksLinks(run, settings)) return 0;
  return statusAfterCheck(run, 0, checkPageLinks(settings, fileSystem));
}

// A batch, and the check of its pages' links.
int runCheckedBatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem) {
  if (!checksLinks(run, common)) return runBatch(run, common, fileSystem);
  return runBatch(run, common, fileSystem, [&](BatchPlan& plan, LineWorkers& workers, int status) {
    return statusAfterCheck(run, status, checkBatchLinks(plan, checkedLines(plan), &workers, true));
  });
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
  if (!run.workFolder.empty()) {
    // Everything after this works in the folder, as if velmora had been started there.
    std::string reason;
    if (!workingFolder(&run.startFolder, &reason) ||
        !changeWorkingFolder(run.workFolder, &reason)) {
      Messages messages;
      writeError(messages, PageError::fault("can not work in folder " + displayPath(run.workFolder))
                               .because(reasonLine(reason)));
      return 1;
    }
  }
  std::unique_ptr<FileSystem> fileSystem = newRealFileSystem();
  try {
    if (run.watch) return runBatchWatch(run, common, *fileSystem, startServer);
    return run.batchPath.empty() ? runOnePage(run, common, *fileSystem)
                                 : runCheckedBatch(run, common, *fileSystem);
  } catch (const std::bad_alloc&) {
    // What no page could report, as memory ran out even for its message (a batch stops at the
    // first such page: the pages in place stay, each whole). Written without allocating.
    fflush(stdout);
    fputs("\n\nError: out of memory\n", stderr);
    if (!run.batchPath.empty() && batchJobs(run) > 1) {
      fputs("  hint: fewer pages made at once (-j) need less memory\n", stderr);
    }
  } catch (const std::exception& error) {
    fflush(stdout);
    Messages messages;
    writeError(messages, PageError::fault(error.what()));
  }
  return 1;
}
