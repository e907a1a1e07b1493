// One page's context: its settings, its tables, its output and its messages, passed explicitly
// to everything that makes the page, so that pages can be made side by side in threads.
#ifndef VELMORA_DRIVER_PAGE_H_
#define VELMORA_DRIVER_PAGE_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "driver/output_file.h"
#include "driver/settings.h"
#include "menu/menu.h"
#include "template/meta_tags.h"
#include "template/page_sources.h"
#include "template/render_template.h"
#include "text/file_cache.h"
#include "text/messages.h"
#include "text/read_file.h"

/// What the pages of one run share: the files read and the menus loaded, each once.
struct SharedInputs {
  explicit SharedInputs(FileSystem& fileSystem) : fileSystem(fileSystem), files(fileSystem) {}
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

struct Page {
  Settings settings;
  Messages messages;
  FileReader files;
  PageSources sources;
  MetaTagTable metaTags;
  std::shared_ptr<const Menu> menu;
  OutputTarget outputTarget;    ///< what the page replaces, examined when the page starts
  bool outputExamined = false;  ///< examined already (by the batch, before any page was made)
  OutputFile output;            ///< the page while it is written
  RenderState render;
  SharedInputs* shared = nullptr;
  /// In a batch: the page's settings differ from those it was made with last, so it is made
  /// again whatever the dates of its files.
  bool settingsChanged = false;
};

/// How a page ended.
enum class PageOutcome { Made, UpToDate, Failed };

/// Makes the page of the settings the page holds; every message goes to page.messages.
PageOutcome makePage(Page& page);

/// Makes the page of a batch line: its arguments `args` are scanned over the settings the page
/// holds (the common options) first; `place` (FILE:LINE) is where the line stands.
PageOutcome makeLinePage(Page& page, const std::vector<std::string>& args,
                         const std::string& place);

/// Reports a mistake on the command line: what was wrong, and the usage text.
void reportUsageError(Messages& messages, const PageError& error);

/// The menu for the page's menu files, loaded once per run.
std::shared_ptr<const Menu> sharedMenu(Page& page);

#endif  // VELMORA_DRIVER_PAGE_H_
