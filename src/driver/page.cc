#include "driver/page.h"

#include <new>

#include "driver/command_line.h"
#include "driver/copy_file.h"
#include "driver/generate_output.h"
#include "platform/file_system.h"
#include "text/page_error.h"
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
        WrittenFile{page.outputTarget.status.identity, kOutputIsInput, 0, ""});
  }
  FileStatus status;
  if (!page.settings.depFilePath.empty() &&
      page.shared->fileSystem.stat(page.settings.depFilePath, &status, nullptr)) {
    page.files.written.push_back(WrittenFile{status.identity, kDepFileIsInput, 0, ""});
  }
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

PageOutcome makePage(Page& page) {
  page.files.cache = &page.shared->files;
  page.files.others = page.shared->written;
  try {
    if (!page.settings.outputPath.empty() && !page.outputExamined) {
      page.outputTarget = examineOutput(page.shared->fileSystem, page.settings.outputPath);
    }
    if (!page.settings.copyPath.empty()) {
      guardWrittenFiles(page);
      return copyFile(page);
    }
    validateSettings(page.settings, page.messages, page.files, page.outputTarget);
    guardWrittenFiles(page);
    return generateOutput(page);
  } catch (const PageError& error) {
    reportError(page, error);
  } catch (const std::bad_alloc&) {
    reportError(page, PageError::fault("out of memory"));
  }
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
