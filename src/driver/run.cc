#include "driver/run.h"

#include <cstdio>

#include "driver/batch.h"
#include "driver/command_line.h"
#include "driver/page.h"
#include "platform/file_system.h"
#include "text/fatal_error.h"

namespace {

// One page, made from the command line alone.
int runOnePage(const std::vector<std::string>& args) {
  SharedInputs shared;
  Page page;
  page.shared = &shared;
  PageOutcome outcome = makePage(page, args, 1);
  removeTempFolders();
  return outcome == PageOutcome::Failed ? 1 : 0;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args) {
  // The options common to every page of a batch are checked before any page is made.
  Settings common;
  try {
    scanCommandLine(args, 1, &common);
    if (common.batchPath.empty() && common.jobs != 0) usageError("'-j' needs a batch file (-b)");
  } catch (const PageError& error) {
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
  return common.batchPath.empty() ? runOnePage(args) : runBatch(common);
}
