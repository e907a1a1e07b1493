#include "page/up_to_date.h"

#include "text/digest.h"

namespace {

void trace(Messages* messages, const std::string& path) {
  if (messages) writeMessage(*messages, Stream::Out, "\ttesting file " + displayPath(path) + "\n");
}

}  // namespace

bool isUpToDate(const OutputTarget& output, const std::string& outputPath, PageSources& sources,
                FileReader& files, Messages* messages) {
  // The output was examined when the page started, not through the run's cache: in a batch,
  // pages are written while the run goes on.
  trace(messages, outputPath);
  // A device or a FIFO is written every time, and a folder in the way is reported.
  if (!output.exists || output.status.kind != FileKind::Regular) return false;
  int64_t outputTime = output.status.modifiedNanos;
  for (size_t i = nextSource(files, sources); i != kNoFile; i = nextSource(files, sources)) {
    const SourceFile& file = sources.files[i];
    trace(messages, file.path);
    int64_t time = file.exists ? file.status.modifiedNanos : 0;
    // An included file that is gone must be reported by rendering, so the page is remade.
    if (time > outputTime || (file.included && !file.exists)) return false;
  }
  if (sources.failed) throw sources.failure;
  // A missing file that the command line names is listed as such first; an include may name it
  // only later in the walk.
  for (const SourceFile& file : sources.files) {
    if (file.included && !file.exists) return false;
  }
  return true;
}

bool matchesRecord(const PageRecord* recorded, const OutputTarget& output,
                   const PageSources& sources) {
  if (!recorded) return true;
  return matchesRecordDigest(recorded, output, sourcesDigest(sources));
}

bool matchesRecordDigest(const PageRecord* recorded, const OutputTarget& output, uint64_t digest) {
  if (!recorded) return true;
  const FileStatus& status = output.status;
  return output.exists && status.identity == recorded->identity && status.size == recorded->size &&
         status.modifiedNanos == recorded->modifiedNanos && digest == recorded->sources;
}

uint64_t listPageDigest(uint64_t sources, uint64_t lists) {
  WordDigest digest;
  digest.add(sources);
  digest.add(lists);
  return digest.hash;
}
