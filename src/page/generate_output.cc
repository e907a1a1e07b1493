#include "page/generate_output.h"

#include <utility>

#include "page/dep_file.h"
#include "page/output_file.h"
#include "page/output_folder.h"
#include "page/page_inputs.h"
#include "page/up_to_date.h"
#include "template/render_template.h"
#include "text/location.h"

namespace {

// Begins the walk over the page's sources, as its settings name them.
void startSources(Page& page) {
  const OutputTarget& output = page.outputTarget;
  startPageSources(
      sourceRequestOf(page.settings, output.exists ? &output.status.identity : nullptr),
      &page.sources);
}

// What rendering the page reads, taken from its settings, sources and tables.
RenderInput renderInputOf(const Page& page) {
  const Settings& settings = page.settings;
  return RenderInput{page.sources,
                     settings.outputPath,
                     settings.sitePrefix,
                     page.metaTags,
                     settings.warnUndefinedMetaTag,
                     MenuOptions{page.menu.get(), settings.outputPath, settings.warnEmptyMenuLink,
                                 settings.warnMenuWithoutFile}};
}

const char kCannotCreate[] = "can not create output file";

// What a page found up to date is, for the record.
void noteUpToDate(Page& page) {
  page.written.output = page.outputTarget.exists;
  page.written.outputStatus = page.outputTarget.status;
  page.written.sources = sourcesDigest(page.sources);
}
const char kCannotWrite[] = "can not write output file";

// Included files that are missing: rendering passed over their tags, but the up-to-date check
// will count them as newer.
void warnAboutMissingIncludes(Page& page) {
  const PageSources& sources = page.sources;
  for (const SourceFile& file : sources.files) {
    if (!file.included || file.exists) continue;
    writeWarning(page.messages,
                 "included file " + displayPath(file.path) +
                     " does not exist: the page will be made again on every run until it "
                     "exists or its Include tag is removed",
                 sourceWhere(sources, file.namedIn, file.tag, false));
  }
}

// Throws when a mapped file that the page was made from has changed while it was in use.
void requireUnchangedTexts(const Page& page) {
  const FileData* changed = nullptr;
  if (const SourceFile* source = changedMappedSource(page.sources)) {
    changed = source->text.get();
  } else if (page.menu && page.menu->menuFile && mappedTextChanged(*page.menu->menuFile)) {
    changed = page.menu->menuFile.get();
  }
  if (changed) {
    throw PageError::fault("Read error, file: " + displayPath(changed->path) +
                           " (it changed while it was read)");
  }
}

void makeThePage(Page& page) {
  const Settings& settings = page.settings;
  SharedInputs& shared = *page.shared;
  writeProgress(page.messages, "generating file " + displayPath(settings.outputPath) + " ... ",
                true);
  // Made first, so that its time is the file system's time before any input is read; any
  // input changed after that moment will be newer than the page.
  makeFolderOf(shared.fileSystem, settings.outputPath, "output file", &page.written.foldersMade);
  page.output.open(shared.fileSystem, page.outputTarget, settings.outputPath);
  if (!shared.batch) {
    // A one-page run reads its files afresh for the page: what the check read may have changed
    // since.
    clearFileCache(shared.files);
    startSources(page);
  } else {
    // A batch reads each file once: the page may be made from a text read when the batch
    // began.
    page.output.readsBeganAt(shared.readsBeganNanos);
  }
  collectMetaTags(page.files, page.sources, settings.metaTags, &page.metaTags);
  if (!settings.menuPath.empty()) {
    page.menu = sharedMenu(*page.shared, page.files, settings.menuPath, settings.menuTemplatePath);
    if (settings.warnMenuBlanks) {
      for (const MenuWarning& warning : page.menu->blankWarnings) {
        writeWarning(page.messages, warning.message, warning.where);
      }
    }
  }
  PageError error;
  FileText text = sourceText(page.files, page.sources, settings.inputPath, &error);
  if (!text) throw error;
  page.output.requireOpen(kCannotCreate);
  renderTemplate(renderInputOf(page), page.render, page.files, page.output.sink, page.messages,
                 text);
  // The walk goes on over what rendering passed over, so that a page whose template cannot be
  // walked whole is refused at once, not only once the page exists.
  completeSources(page.files, page.sources);
  requireUnchangedTexts(page);
  if (page.sources.failed) throw page.sources.failure;
  warnAboutIncludedDefinitions(page.sources, page.messages);
  commitPageAndDepFile(page.settings, page.sources, *page.shared, page.output, kCannotWrite,
                       &page.written);
  writeProgress(page.messages, "done.\n", false);
  warnAboutMissingIncludes(page);
}

}  // namespace

PageOutcome generateOutput(Page& page) {
  startSources(page);
  if (page.settingsChanged ||
      !isUpToDate(page.outputTarget, page.settings.outputPath, page.sources, page.files,
                  page.settings.verbose ? &page.messages : nullptr) ||
      !matchesRecord(page.recorded, page.outputTarget, page.sources)) {
    makeThePage(page);
    return PageOutcome::Made;
  }
  if (page.settings.verbose) {
    writeMessage(page.messages, Stream::Out,
                 "file " + displayPath(page.settings.outputPath) + " is up-to-date, done.\n");
  }
  noteUpToDate(page);
  if (!page.settings.depFilePath.empty()) {
    writeDepFile(page.settings, page.sources, *page.shared, &page.written);
  }
  return PageOutcome::UpToDate;
}
