#include "driver/up_to_date.h"

#include "driver/page_inputs.h"
#include "platform/file_system.h"

namespace {

// The path's modification time in nanoseconds, 0 when it cannot be examined; traced under -v.
int64_t fileTime(Page& page, const std::string& path, bool cached) {
  if (page.settings.verbose)
    writeMessage(page.messages, Stream::Out, "\ttesting file " + path + "\n");
  FileStatus status;
  bool known = cached ? cachedFileStatus(page.files, path, &status) : statFile(path, &status);
  return known ? status.modifiedNanos : 0;
}

}  // namespace

bool isUpToDate(Page& page) {
  // The output is examined afresh: in a batch, pages are written while the run goes on.
  int64_t outputTime = fileTime(page, page.settings.outputPath, false);
  if (outputTime == 0) return false;
  bool newerFound = walkPageInputs(page, [&](const std::string& path, bool isInclude) {
    int64_t time = fileTime(page, path, true);
    // An included file that is gone must be reported by rendering, so the page is remade.
    return time > outputTime || (isInclude && time == 0);
  });
  return !newerFound;
}
