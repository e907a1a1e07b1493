#include "driver/generate_output.h"

#include <vector>

#include "driver/dep_file.h"
#include "driver/output_file.h"
#include "driver/page_inputs.h"
#include "driver/up_to_date.h"
#include "template/render_template.h"
#include "text/fatal_error.h"
#include "text/location.h"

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

const char kCannotCreate[] = "can not create output file";
const char kCannotWrite[] = "can not write output file";

// An included file that is missing, and where its tag stands.
struct MissingInclude {
  std::string path;
  std::string where;
};

// What the walk after generating found: every input, and the included files that are missing
// (rendering passed over their tags, but the up-to-date check will count them as newer).
struct InputList {
  std::vector<std::string> paths;
  std::vector<MissingInclude> missing;
};

InputList listInputs(Page& page, bool wantPaths) {
  InputList list;
  walkPageInputs(page, [&](const PageInput& input) {
    if (wantPaths) list.paths.push_back(input.path);
    FileStatus status;
    if (input.isInclude && !cachedFileStatus(page.files, input.path, &status)) {
      Place tag{displayPath(input.from->path), input.from->text, input.tag, &input.from->lines};
      list.missing.push_back(MissingInclude{displayPath(input.path), atLines(tag, false)});
    }
    return false;
  });
  return list;
}

void warnAboutMissingIncludes(Page& page, const InputList& list) {
  for (const MissingInclude& include : list.missing) {
    writeWarning(page.messages,
                 "included file " + include.path +
                     " does not exist: the page will be made again on every run until it "
                     "exists or its Include tag is removed",
                 include.where);
  }
}

void makeThePage(Page& page) {
  const Settings& settings = page.settings;
  writeProgress(page.messages, "generating file " + displayPath(settings.outputPath) + " ... ",
                true);
  // Made first, so that its time is the file system's time before any input is read; any
  // input changed after that moment will be newer than the page.
  openOutputFile(page.output, page.outputTarget);
  collectMetaTags(page.files, settings.contentFiles, &page.metaTags);
  if (!settings.menuPath.empty()) {
    page.menu = sharedMenu(page);
    if (settings.warnMenuBlanks) {
      for (const MenuWarning& warning : page.menu->blankWarnings) {
        writeWarning(page.messages, warning.message, warning.where);
      }
    }
  }
  FileText text = readWholeFile(page.files, settings.inputPath);
  requireOutputOpen(page.output, settings.outputPath, kCannotCreate);
  renderTemplate(renderInputOf(page), page.render, page.files, page.output.sink, page.messages,
                 text);
  std::string changed;
  if (!mappedFilesUnchanged(*page.files.cache, &changed)) {
    fatalError("Read error, file: %s (it changed while it was read)", displayPath(changed).c_str());
  }
  InputList inputs = listInputs(page, !settings.depFilePath.empty());
  commitOutputFile(page.output, settings.outputPath, kCannotWrite, true);
  writeProgress(page.messages, "done.\n", false);
  warnAboutMissingIncludes(page, inputs);
  if (!settings.depFilePath.empty()) writeDepFile(page, inputs.paths);
}

}  // namespace

PageOutcome generateOutput(Page& page) {
  if (!isUpToDate(page)) {
    // A one-page run reads its files afresh for the page: what the check read may have changed
    // since. A batch assumes its files do not change while it runs.
    if (!page.shared->batch) clearFileCache(page.shared->files);
    makeThePage(page);
    return PageOutcome::Made;
  }
  if (page.settings.verbose) {
    writeMessage(page.messages, Stream::Out,
                 "file " + displayPath(page.settings.outputPath) + " is up-to-date, done.\n");
  }
  if (!page.settings.depFilePath.empty()) writeDepFile(page, listInputs(page, true).paths);
  return PageOutcome::UpToDate;
}
