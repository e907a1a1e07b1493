#include "driver/up_to_date.h"

#include "driver/page_inputs.h"
#include "platform/file_system.h"

namespace {

// The path's modification time in nanoseconds, 0 when it cannot be examined; traced under -v.
// `regular` tells whether it is a regular file.
int64_t fileTime(Page& page, const std::string& path, bool cached, bool* regular) {
  if (page.settings.verbose) {
    writeMessage(page.messages, Stream::Out, "\ttesting file " + displayPath(path) + "\n");
  }
  FileStatus status;
  bool known = cached ? cachedFileStatus(page.files, path, &status) : statFile(path, &status);
  *regular = known && status.kind == FileKind::Regular;
  return known ? status.modifiedNanos : 0;
}

}  // namespace

bool isUpToDate(Page& page) {
  // The output is examined afresh: in a batch, pages are written while the run goes on.
  bool regular;
  int64_t outputTime = fileTime(page, page.settings.outputPath, false, &regular);
  // A device or a FIFO is written every time, and a folder in the way is reported.
  if (outputTime == 0 || !regular) return false;
  bool newerFound = walkPageInputs(page, [&](const PageInput& input) {
    int64_t time = fileTime(page, input.path, true, &regular);
    // An included file that is gone must be reported by rendering, so the page is remade.
    return time > outputTime || (input.isInclude && time == 0);
  });
  return !newerFound;
}
