#include "page/up_to_date.h"

namespace {

void trace(Page& page, const std::string& path) {
  if (page.settings.verbose) {
    writeMessage(page.messages, Stream::Out, "\ttesting file " + displayPath(path) + "\n");
  }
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
  PageSources& sources = page.sources;
  for (size_t i = nextSource(page.files, sources); i != kNoFile;
       i = nextSource(page.files, sources)) {
    const SourceFile& file = sources.files[i];
    trace(page, file.path);
    int64_t time = file.exists ? file.status.modifiedNanos : 0;
    // An included file that is gone must be reported by rendering, so the page is remade.
    if (time > outputTime || (file.role == SourceRole::Include && !file.exists)) return false;
  }
  if (sources.failed) throw sources.failure;
  return true;
}
