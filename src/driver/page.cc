/*
 * Takes one page from its settings to an outcome: makePage examines what the output replaces,
 * registers the files the page writes so that reads can refuse them, then copies or generates, and
 * turns a thrown error into messages and Failed. Pages made in separate threads meet in
 * SharedInputs, where sharedMenu loads a pair of menu files once and keeps the result, whether a
 * menu or an error.
 */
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
  std::atomic<bool> done{false};  ///< set once, after `menu` or `error`, which never change then
  std::string menuPath, menuTemplatePath;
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
  // Files are guarded by identity, which one not yet on disk does not have.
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

namespace {

// The menu of the page when it is the one loaded last, found without a lock; null otherwise.
SharedInputs::LoadedMenu* lastMenuOf(Page& page) {
  // The acquire pairs with the release store in sharedMenu, so the entry's menu or error is
  // complete when seen here. The bare pointer stays good because `menus` keeps its entries for the
  // run.
  SharedInputs::LoadedMenu* last = page.shared->lastMenu.load(std::memory_order_acquire);
  if (!last || last->menuPath != page.settings.menuPath ||
      last->menuTemplatePath != page.settings.menuTemplatePath) {
    return nullptr;
  }
  return last;
}

}  // namespace

std::shared_ptr<const Menu> sharedMenu(Page& page) {
  if (SharedInputs::LoadedMenu* last = lastMenuOf(page)) {
    if (!last->menu) throw last->error;
    return last->menu;
  }
  SharedInputs& shared = *page.shared;
  std::shared_ptr<SharedInputs::LoadedMenu> entry;
  {
    // Held only to find or add the entry, not while loading, so pages with other menus need not
    // wait for this one.
    std::lock_guard<std::mutex> hold(shared.menuLock);
    auto& slot = shared.menus[{page.settings.menuPath, page.settings.menuTemplatePath}];
    if (!slot) {
      slot = std::make_shared<SharedInputs::LoadedMenu>();
      slot->menuPath = page.settings.menuPath;
      slot->menuTemplatePath = page.settings.menuTemplatePath;
    }
    entry = slot;
  }
  // Pages that want the same menu wait here for the first to load it, then find `done` set. This
  // lock already orders their reads, so a relaxed load is enough.
  std::lock_guard<std::mutex> hold(entry->lock);
  if (!entry->done.load(std::memory_order_relaxed)) {
    try {
      entry->menu = std::make_shared<const Menu>(
          loadMenu(page.files, page.settings.menuPath, page.settings.menuTemplatePath));
    } catch (const PageError& error) {
      // Every page that uses this menu fails the same way.
      entry->error = error;
    }
    // Reached after a PageError too, so a failed load is not repeated. Any other exception, such
    // as bad_alloc, skips it, and the next page tries again.
    entry->done.store(true, std::memory_order_release);
    // Published last: lastMenuOf reads the entry without its lock, so nothing in it may change
    // from here on.
    shared.lastMenu.store(entry.get(), std::memory_order_release);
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
      // Needs outputTarget, examined above, and must run before the copy reads its source.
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
    // Scanned outside makePage's try block, so its errors are reported here.
    scanBatchLine(args, &page.settings, place);
  } catch (const PageError& error) {
    reportError(page, error);
    return PageOutcome::Failed;
  }
  return makePage(page);
}
