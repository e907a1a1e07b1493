#include "driver/generate_output.h"

#include "driver/dep_file.h"
#include "driver/output_file.h"
#include "driver/up_to_date.h"
#include "template/render_template.h"
#include "text/fatal_error.h"

RenderInput renderInputOf(const Page& page) {
  const Settings& settings = page.settings;
  return RenderInput{settings.inputPath,
                     settings.inputDir,
                     settings.outputPath,
                     settings.sitePrefix,
                     settings.contentFiles,
                     page.metaTags,
                     settings.warnUndefinedMetaTag,
                     MenuOptions{page.menu.get(), settings.outputPath, settings.warnEmptyMenuLink,
                                 settings.warnMenuWithoutFile}};
}

namespace {

void makeThePage(Page& page) {
  const Settings& settings = page.settings;
  writeProgress(page.messages, "generating file " + settings.outputPath + " ... ", true);
  collectMetaTags(page.files, settings.contentFiles, &page.metaTags);
  if (!settings.menuPath.empty()) page.menu = sharedMenu(page);
  FileText text = readWholeFile(page.files, settings.inputPath);
  createOutputFile(page.output, settings.outputPath);
  renderTemplate(renderInputOf(page), page.render, page.files, page.output.sink, page.messages,
                 text);
  std::string changed;
  if (!mappedFilesUnchanged(*page.files.cache, &changed)) {
    fatalError("Read error, file: %s (it changed while it was read)", changed.c_str());
  }
  commitOutputFile(page.output, settings.outputPath);
  writeProgress(page.messages, "done.\n", false);
}

}  // namespace

PageOutcome generateOutput(Page& page) {
  PageOutcome outcome = PageOutcome::UpToDate;
  if (isUpToDate(page)) {
    if (page.settings.verbose) {
      writeMessage(page.messages, Stream::Out,
                   "file " + page.settings.outputPath + " is up-to-date, done.\n");
    }
  } else {
    // A one-page run reads its files afresh for the page: what the check read may have changed
    // since. A batch assumes its files do not change while it runs.
    if (!page.shared->batch) clearFileCache(page.shared->files);
    makeThePage(page);
    outcome = PageOutcome::Made;
  }
  if (!page.settings.depFilePath.empty()) writeDepFile(page);
  return outcome;
}
