#include "page/copy_file.h"

#include "page/command_line.h"
#include "page/dep_file.h"
#include "page/output_folder.h"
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
  PageSources& sources = page.sources;
  sources = PageSources();
  SourceFile file;
  file.role = SourceRole::Copied;
  file.path = settings.copyPath;
  file.exists = cachedFileStatus(page.files, settings.copyPath, &file.status);
  if (!file.exists) {
    PageError error;
    readWholeFile(page.files, settings.copyPath, &error);
    throw error;
  }
  if (file.status.kind == FileKind::Directory) {
    throw PageError::fault("can not copy " + displayPath(settings.copyPath) + ": it is a folder");
  }
  const OutputTarget& output = page.outputTarget;
  if (settings.copyPath == settings.outputPath ||
      (output.exists && output.status.identity == file.status.identity)) {
    throw PageError::fault(kOutputIsInput);
  }
  if (!settings.depFilePath.empty()) {
    FileStatus dep;
    if (settings.depFilePath == settings.copyPath || settings.depFilePath == settings.outputPath ||
        (page.shared->fileSystem.stat(settings.depFilePath, &dep, nullptr) &&
         (dep.identity == file.status.identity ||
          (output.exists && dep.identity == output.status.identity)))) {
      throw PageError::fault(kDepFileIsInput);
    }
  }
  sources.files.push_back(file);
  sources.complete = true;
}

bool copyIsUpToDate(Page& page) {
  trace(page, page.settings.outputPath);
  const OutputTarget& output = page.outputTarget;
  if (page.settingsChanged || !output.exists || output.status.kind != FileKind::Regular) {
    return false;
  }
  const SourceFile& file = page.sources.files.front();
  trace(page, file.path);
  // A pipe or a device gives new bytes each time: it is copied every time.
  return file.status.kind == FileKind::Regular &&
         file.status.modifiedNanos <= output.status.modifiedNanos;
}

void writeCopy(Page& page) {
  const Settings& settings = page.settings;
  SharedInputs& shared = *page.shared;
  writeProgress(page.messages,
                "copying file " + displayPath(settings.copyPath) + " to " +
                    displayPath(settings.outputPath) + " ... ",
                true);
  makeFolderOf(shared.fileSystem, settings.outputPath, "output file");
  // Made before the file is read, so that a change after that moment is newer than the copy.
  page.output.open(shared.fileSystem, page.outputTarget, settings.outputPath);
  if (shared.batch) page.output.readsBeganAt(shared.readsBeganNanos);
  PageError error;
  FileText text = readWholeFile(page.files, settings.copyPath, &error);
  if (!text) throw error;
  page.output.requireOpen(kCannotCreate);
  writeOutput(page.output.sink, text->text, text->size);
  if (mappedTextChanged(*text)) {
    throw PageError::fault("Read error, file: " + displayPath(settings.copyPath) +
                           " (it changed while it was read)");
  }
  commitPageAndDepFile(page, kCannotWrite);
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
  if (!settings.depFilePath.empty()) writeDepFile(page);
  return PageOutcome::UpToDate;
}
