#include "page/shared_inputs.h"

#include "menu/menu.h"
#include "text/page_error.h"

struct SharedInputs::LoadedMenu {
  std::mutex lock;
  std::atomic<bool> done{false};  ///< set once, after `menu` or `error`, which never change then
  std::string menuPath, menuTemplatePath;
  std::shared_ptr<const Menu> menu;
  PageError error;
};

namespace {

// The menu of the files when it is the one loaded last, found without a lock; null otherwise.
SharedInputs::LoadedMenu* lastMenuOf(SharedInputs& shared, const std::string& menuPath,
                                     const std::string& menuTemplatePath) {
  SharedInputs::LoadedMenu* last = shared.lastMenu.load(std::memory_order_acquire);
  if (!last || last->menuPath != menuPath || last->menuTemplatePath != menuTemplatePath) {
    return nullptr;
  }
  return last;
}

}  // namespace

std::shared_ptr<const Menu> sharedMenu(SharedInputs& shared, FileReader& files,
                                       const std::string& menuPath,
                                       const std::string& menuTemplatePath) {
  if (SharedInputs::LoadedMenu* last = lastMenuOf(shared, menuPath, menuTemplatePath)) {
    if (!last->menu) throw last->error;
    return last->menu;
  }
  std::shared_ptr<SharedInputs::LoadedMenu> entry;
  {
    std::lock_guard<std::mutex> hold(shared.menuLock);
    auto& slot = shared.menus[{menuPath, menuTemplatePath}];
    if (!slot) {
      slot = std::make_shared<SharedInputs::LoadedMenu>();
      slot->menuPath = menuPath;
      slot->menuTemplatePath = menuTemplatePath;
    }
    entry = slot;
  }
  std::lock_guard<std::mutex> hold(entry->lock);
  if (!entry->done.load(std::memory_order_relaxed)) {
    try {
      entry->menu = std::make_shared<const Menu>(loadMenu(files, menuPath, menuTemplatePath));
    } catch (const PageError& error) {
      // Every page that uses this menu fails the same way.
      entry->error = error;
    }
    entry->done.store(true, std::memory_order_release);
    shared.lastMenu.store(entry.get(), std::memory_order_release);
  }
  if (!entry->menu) throw entry->error;
  return entry->menu;
}
