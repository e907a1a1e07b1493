// What the pages of one run share: the file system, the files read (each once) and the menus
// loaded (each once), and what a batch tells its pages about the run as a whole.
#ifndef VELMORA_PAGE_SHARED_INPUTS_H_
#define VELMORA_PAGE_SHARED_INPUTS_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "menu/menu.h"
#include "text/file_cache.h"
#include "text/read_file.h"

struct SharedInputs {
  explicit SharedInputs(FileSystem& runFiles) : fileSystem(runFiles), files(runFiles) {}
  FileSystem& fileSystem;  ///< where the run's files are read and written
  FileCache files;
  struct LoadedMenu;
  std::mutex menuLock;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<LoadedMenu>> menus;
  /// The menu loaded last (an entry of `menus`, which are kept for the run), which the pages
  /// that name it find without a lock.
  std::atomic<LoadedMenu*> lastMenu{nullptr};
  bool batch = false;  ///< files are read once for the whole run
  /// In a batch: the file system's time before the batch read anything, which no page may be
  /// dated after, as its texts may have been read at that moment; 0 for none.
  int64_t readsBeganNanos = 0;
  const WrittenFileTable* written = nullptr;  ///< in a batch: the files its pages write
  /// With -C: the folder the run works in (as given), and the absolute path of the folder it
  /// was started in, from which dependency files name their paths.
  std::string workFolder;
  std::string startFolder;
};

/// The menu of the files `menuPath` and `menuTemplatePath`, loaded once per run through
/// `files`; throws the error that loading it gave, to every page that uses it.
std::shared_ptr<const Menu> sharedMenu(SharedInputs& shared, FileReader& files,
                                       const std::string& menuPath,
                                       const std::string& menuTemplatePath);

#endif  // VELMORA_PAGE_SHARED_INPUTS_H_
