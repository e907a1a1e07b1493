#include "driver/run.h"

#include "driver/page.h"
#include "platform/file_system.h"

int runCommandLine(const std::vector<std::string>& args) {
  SharedInputs shared;
  Page page;
  page.shared = &shared;
  PageOutcome outcome = makePage(page, args, 1);
  removeTempFolders();
  return outcome == PageOutcome::Failed ? 1 : 0;
}
