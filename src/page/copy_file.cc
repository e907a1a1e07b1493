/*
 * Copies one file unchanged to a page's output, unless the output is already up to date. The
 * source is listed and checked first, then compared with the existing output, and only then
 * written and committed; the later steps rely on the source list that the first one fills. The
 * outcome is left in page.written on both paths.
 */
#include "page/copy_file.h"

#include "page/command_line.h"
#include "page/dep_file.h"
#include "page/output_folder.h"
#include "page/page_inputs.h"
#include "page/up_to_date.h"
#include "page/written_files.h"
#include "text/page_error.h"

namespace {

const char kCannotCreate[] = "can not create output file";
const char kCannotWrite[] = "can not write output file";

void trace(Page& page, const std::string& path) {
  if (page.settings.verbose) {
    writeMessage(page.messages, Stream::Out, "\ttesting file " + displayPath(path) + "\n");
  }
}

// The copied file, listed as the copy's one source; throws when it cannot be examined, or is
// the output or the dependency file.
void listCopiedFile(Page& page) {
  const Settings& settings = page.settings;
  startPageSources(sourceRequestOf(settings, nullptr), &page.sources);
  // startPageSources must come first: nextSource draws from the list it sets up.
  const SourceFile& file = page.sources.files[nextSource(page.files, page.sources)];
  if (!file.exists) {
    PageError error;
    // The read is made for its error, which says why the file can't be had; its text is dropped.
    readWholeFile(page.files, settings.copyPath, &error);
    throw error;
  }
  if (file.status.kind == FileKind::Directory) {
    throw PageError::fault("can not copy " + displayPath(settings.copyPath) + ": it is a folder");
  }
  // Both refusals come before writeCopy opens the output, so a source named as its own output is
  // not written over.
  refuseOutputAsInput(settings, page.outputTarget, page.files);
  refuseDepFileAsInput(settings, page.files, page.shared->fileSystem);
}

bool copyIsUpToDate(Page& page) {
  trace(page, page.settings.outputPath);
  const OutputTarget& output = page.outputTarget;
  // Decided before the source's times are compared: with changed settings, or without a regular
  // output file, a copy is made in any case.
  if (page.settingsChanged || !output.exists || output.status.kind != FileKind::Regular) {
    return false;
  }
  const SourceFile& file = page.sources.files.front();
  trace(page, file.path);
  // A pipe or a device gives new bytes each time: it is copied every time.
  return file.status.kind == FileKind::Regular &&
         file.status.modifiedNanos <= output.status.modifiedNanos &&
         matchesRecord(page.recorded, output, page.sources);
}

void writeCopy(Page& page) {
  const Settings& settings = page.settings;
  SharedInputs& shared = *page.shared;
  writeProgress(page.messages,
                "copying file " + displayPath(settings.copyPath) + " to " +
                    displayPath(settings.outputPath) + " ... ",
                true);
  makeFolderOf(shared.fileSystem, settings.outputPath, "output file", &page.written.foldersMade);
  // Made before the file is read, so that a change after that moment is newer than the copy.
  page.output.open(shared.fileSystem, page.outputTarget, settings.outputPath);
  if (shared.batch) page.output.readsBeganAt(shared.readsBeganNanos);
  PageError error;
  FileText text = readWholeFile(page.files, settings.copyPath, &error);
  if (!text) throw error;
  // Asked only after the read, so a source that can't be read is reported ahead of this error.
  page.output.requireOpen(kCannotCreate);
  writeOutput(page.output.sink, text->text, text->size);
  // Tested after the bytes went to the sink and before the commit, so a source that changed
  // meanwhile ends in an error instead of a committed mixture.
  if (mappedTextChanged(*text)) {
    throw PageError::fault("Read error, file: " + displayPath(settings.copyPath) +
                           " (it changed while it was read)");
  }
  commitPageAndDepFile(page.settings, page.sources, *page.shared, page.output, kCannotWrite,
                       &page.written);
  writeProgress(page.messages, "done.\n", false);
}

}  // namespace

PageOutcome copyFile(Page& page) {
  const Settings& settings = page.settings;
  if (settings.verbose) writeBanner(page.messages, bannerText());
  if (settings.outputPath.empty()) throw PageError::usage("no output file (-o)");
  listCopiedFile(page);
  if (!copyIsUpToDate(page)) {
    writeCopy(page);
    return PageOutcome::Made;
  }
  if (settings.verbose) {
    writeMessage(page.messages, Stream::Out,
                 "file " + displayPath(settings.outputPath) + " is up-to-date, done.\n");
  }
  // No commit runs on this path, so the record that commitPageAndDepFile is given in writeCopy is
  // filled in here.
  page.written.output = page.outputTarget.exists;
  page.written.outputStatus = page.outputTarget.status;
  page.written.sources = sourcesDigest(page.sources);
  // The dependency file is written even though the copy itself is left alone.
  if (!settings.depFilePath.empty()) {
    writeDepFile(page.settings, page.sources, *page.shared, &page.written);
  }
  return PageOutcome::UpToDate;
}
