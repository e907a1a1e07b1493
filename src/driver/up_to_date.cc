#include "driver/up_to_date.h"

#include "driver/page_inputs.h"
#include "platform/file_system.h"

namespace {

void trace(Page& page, const std::string& path) {
  if (page.settings.verbose) {
    writeMessage(page.messages, Stream::Out, "\ttesting file " + displayPath(path) + "\n");
  }
}

// The input's modification time in nanoseconds, 0 when it cannot be examined; traced under -v.
int64_t fileTime(Page& page, const std::string& path) {
  trace(page, path);
  FileStatus status;
  return cachedFileStatus(page.files, path, &status) ? status.modifiedNanos : 0;
}

}  // namespace

bool isUpToDate(Page& page) {
  // The output was examined when the page started, not through the run's cache: in a batch,
  // pages are written while the run goes on.
  trace(page, page.settings.outputPath);
  const OutputTarget& output = page.outputTarget;
  // A device or a FIFO is written every time, and a folder in the way is reported.
  if (!output.exists || output.status.kind != FileKind::Regular) return false;
  int64_t outputTime = output.status.modifiedNanos;
  bool newerFound = walkPageInputs(page, [&](const PageInput& input) {
    int64_t time = fileTime(page, input.path);
    // An included file that is gone must be reported by rendering, so the page is remade.
    return time > outputTime || (input.isInclude && time == 0);
  });
  return !newerFound;
}
