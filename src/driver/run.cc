#include "driver/run.h"

#include <cstdio>

#include "driver/batch.h"
#include "driver/command_line.h"
#include "driver/page.h"
#include "platform/file_system.h"
#include "text/fatal_error.h"

namespace {

// One page, made from the command line alone.
int runOnePage(const std::vector<std::string>& args, FileSystem& fileSystem) {
  SharedInputs shared(fileSystem);
  Page page;
  page.shared = &shared;
  return makePage(page, args, 1) == PageOutcome::Failed ? 1 : 0;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args) {
  // The options common to every page of a batch are checked before any page is made.
  Settings common;
  try {
    scanCommandLine(args, 1, &common);
    if (common.batchPath.empty() && common.jobs != 0) usageError("'-j' needs a batch file (-b)");
  } catch (const PageError& error) {
    // A one-page run scans its command line again as the page's own, and reports it there.
    if (!common.batchPath.empty() || common.jobs != 0) {
      Messages messages;
      reportUsageError(messages, error);
      return 1;
    }
  }
  if (common.help || common.version) {
    fputs((common.help ? helpText() : versionText()).c_str(), stdout);
    return 0;
  }
  std::unique_ptr<FileSystem> fileSystem = newRealFileSystem();
  return common.batchPath.empty() ? runOnePage(args, *fileSystem) : runBatch(common, *fileSystem);
}
