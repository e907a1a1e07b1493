#include "driver/up_to_date.h"

#include <cstdio>

#include "driver/page_inputs.h"
#include "driver/settings.h"
#include "platform/file_system.h"

int64_t fileTime(const std::string& path) {
  if (settings.verbose) printf("\ttesting file %s\n", path.c_str());
  FileStatus status;
  return statFile(path, &status) ? status.modifiedNanos : 0;
}

bool isUpToDate() {
  int64_t outputTime = fileTime(settings.outputPath);
  if (outputTime == 0) return false;
  bool newerFound = walkPageInputs([outputTime](const std::string& path, bool isInclude) {
    int64_t time = fileTime(path);
    // An included file that is gone must be reported by rendering, so the page is remade.
    return time > outputTime || (isInclude && time == 0);
  });
  return !newerFound;
}
