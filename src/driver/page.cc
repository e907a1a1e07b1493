#include "driver/page.h"

#include <new>

#include "driver/command_line.h"
#include "driver/generate_output.h"
#include "platform/file_system.h"
#include "text/fatal_error.h"
#include "text/shown_text.h"

struct SharedInputs::LoadedMenu {
  std::mutex lock;
  bool done = false;
  std::shared_ptr<const Menu> menu;
  PageError error;
};

namespace {

// The files the page writes, which no read may name: the page, and its dependency file.
void guardWrittenFiles(Page& page) {
  if (page.outputTarget.exists) {
    page.files.written.push_back(
        WrittenFile{page.outputTarget.status.identity, "input and output file must be different!"});
  }
  FileStatus status;
  if (!page.settings.depFilePath.empty() && statFile(page.settings.depFilePath, &status)) {
    page.files.written.push_back(WrittenFile{
        status.identity, "dependency file and input or output file must be different!"});
  }
}

}  // namespace

void reportUsageError(Messages& messages, const PageError& error) {
  writeBanner(messages, bannerText());
  writeMessage(messages, Stream::Err,
               shownText(error.message) + "\n" + usageText() + moreHelpText());
}

std::shared_ptr<const Menu> sharedMenu(Page& page) {
  SharedInputs& shared = *page.shared;
  std::shared_ptr<SharedInputs::LoadedMenu> entry;
  {
    std::lock_guard<std::mutex> hold(shared.menuLock);
    auto& slot = shared.menus[{page.settings.menuPath, page.settings.menuTemplatePath}];
    if (!slot) slot = std::make_shared<SharedInputs::LoadedMenu>();
    entry = slot;
  }
  std::lock_guard<std::mutex> hold(entry->lock);
  if (!entry->done) {
    try {
      entry->menu = std::make_shared<const Menu>(
          loadMenu(page.files, page.settings.menuPath, page.settings.menuTemplatePath));
    } catch (const PageError& error) {
      // Every page that uses this menu fails the same way.
      entry->error = error;
    }
    entry->done = true;
  }
  if (!entry->menu) throw entry->error;
  return entry->menu;
}

PageOutcome makePage(Page& page, const std::vector<std::string>& args, size_t first) {
  page.files.cache = &page.shared->files;
  try {
    scanCommandLine(args, first, &page.settings);
    if (page.shared->batch && !page.settings.batchPath.empty()) {
      usageError("'-b' can not be used in a batch file");
    }
    if (page.shared->batch && page.settings.jobs != 0) {
      usageError("'-j' can not be used in a batch file");
    }
    if (page.shared->batch && (page.settings.help || page.settings.version)) {
      usageError("'--help' and '--version' can not be used in a batch file");
    }
    if (!page.settings.outputPath.empty()) {
      page.outputTarget = examineOutput(page.settings.outputPath);
    }
    validateSettings(page.settings, page.messages, page.files, page.outputTarget);
    guardWrittenFiles(page);
    return generateOutput(page);
  } catch (PageError& error) {
    discardOutputFile(page.output);
    if (error.usage) {
      reportUsageError(page.messages, error);
    } else {
      if (error.where.empty()) error.where = renderWhere(page.render, true);
      writeError(page.messages, error);
    }
  } catch (const std::bad_alloc&) {
    discardOutputFile(page.output);
    writeError(page.messages, PageError{"out of memory", "", "", false});
  }
  return PageOutcome::Failed;
}
