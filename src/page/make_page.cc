#include "page/make_page.h"

#include <new>

#include "page/command_line.h"
#include "page/copy_file.h"
#include "page/generate_output.h"
#include "page/written_files.h"
#include "platform/file_system.h"
#include "text/page_error.h"
#include "text/shown_text.h"

namespace {

// Checks the page's settings in their fixed order (the banner first, with -v); throws when they
// are wrong.
void checkSettings(Page& page) {
  const Settings& settings = page.settings;
  if (settings.verbose) writeBanner(page.messages, bannerText());
  requirePageFiles(settings);
  refuseOutputAsInput(settings, page.outputTarget, page.files);
  requireMenuTemplate(settings);
  refuseDepFileAsInput(settings, page.files, page.shared->fileSystem);
}

// Reports the error that ended the page; its output, uncommitted, removes itself.
void reportError(Page& page, const PageError& error) {
  if (error.isUsage()) {
    reportUsageError(page.messages, error);
  } else {
    writeError(page.messages, error);
  }
}

}  // namespace

void reportUsageError(Messages& messages, const PageError& error) {
  writeBanner(messages, bannerText());
  writeMessage(messages, Stream::Err,
               shownText(error.message) + "\n" + usageText() + moreHelpText());
}

PageOutcome makePage(Page& page) {
  page.files.cache = &page.shared->files;
  page.files.others = page.shared->written;
  try {
    if (!page.settings.outputPath.empty() && !page.outputExamined) {
      page.outputTarget = examineOutput(page.shared->fileSystem, page.settings.outputPath);
    }
    if (!page.settings.copyPath.empty()) {
      guardWrittenFiles(page.settings, page.outputTarget, page.shared->fileSystem, &page.files);
      return copyFile(page);
    }
    checkSettings(page);
    guardWrittenFiles(page.settings, page.outputTarget, page.shared->fileSystem, &page.files);
    return generateOutput(page);
  } catch (const PageError& error) {
    reportError(page, error);
  } catch (const std::bad_alloc&) {
    reportError(page, PageError::fault("out of memory"));
  }
  return PageOutcome::Failed;
}

PageOutcome failPage(Page& page, const PageError& error) {
  reportError(page, error);
  return PageOutcome::Failed;
}

PageOutcome makeLinePage(Page& page, const std::vector<std::string>& args,
                         const std::string& place) {
  try {
    scanBatchLine(args, &page.settings, place);
  } catch (const PageError& error) {
    reportError(page, error);
    return PageOutcome::Failed;
  }
  return makePage(page);
}
