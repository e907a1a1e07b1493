// The navigation menu's data: the entries of the menu file and the line templates of the menu
// template file, and their loading. A loaded menu is only read afterwards, so one menu can
// serve many pages at once.
#ifndef VELMORA_MENU_MENU_H_
#define VELMORA_MENU_MENU_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "text/read_file.h"

/// One line of the menu file: its title, its link (may be empty), its depth (0 = top) and where
/// the line starts in the menu file's text.
struct MenuEntry {
  MenuEntry(const std::string& entryTitle, const std::string& entryLink, int32_t entryLevel,
            const char* lineStart)
      : title(entryTitle), link(entryLink), level(entryLevel), line(lineStart) {}
  std::string title;
  std::string link;
  int32_t level;
  const char* line;
  /// For a title written "@[Tag:NAME]": NAME. The title is then that meta-tag of the page the
  /// link leads to, which a batch finds (MenuTitleTable).
  std::string titleFrom;
};

/// A title that a menu entry takes from a page of the batch: whether the page defines the
/// meta-tag, and its value.
struct MenuTitle {
  bool defined = false;
  std::string title;
};

/// The titles menu entries take from pages, by the output path of the page as an entry's link
/// names it (with ".de" or ".en" after it, as a page being made has) and the meta-tag's name;
/// only the pages a batch makes are in it.
using MenuTitleTable = std::map<std::pair<std::string, std::string>, MenuTitle>;

/// The links under which a page being made at `outputPath` looks up the title of an entry that
/// links to `link`: with the page's ".de" or ".en", where it has one, then as it stands.
std::vector<std::string> menuTitleLinks(const std::string& link, const std::string& outputPath);

/// The menu entries in menu-file order.
using MenuEntryList = std::vector<MenuEntry>;

/// The four menu styles, by their letters in the menu template file.
enum class MenuStyle { Normal /* N */, Heading /* H */, LinkedAncestor /* L */, Current /* S */ };

/// A line template's key: its style, and the entry level it serves (the level number the menu
/// template file writes, less 1). Each style has its own levels: no level of one style reaches
/// into another's.
using MenuTemplateKey = std::pair<MenuStyle, int64_t>;

/// Line templates by key.
using MenuTemplateTable = std::map<MenuTemplateKey, std::string>;

/// A warning about a menu file line, and where the line is.
struct MenuWarning {
  std::string message;
  std::string where;
};

/// A loaded menu: both tables, the menu file they came from (for the places in messages), and
/// the warnings about blanks in its lines, which each page that uses it may show.
struct Menu {
  MenuEntryList entries;
  MenuTemplateTable templates;
  FileText menuFile;
  std::string menuFileName;  ///< as messages show it
  std::vector<MenuWarning> blankWarnings;
};

/// True when some entry of `menu` takes its title from a page.
bool takesTitlesFromPages(const Menu& menu);

/// Reads the menu file and the menu template file; fatal on a malformed line or a file that
/// cannot be read.
Menu loadMenu(FileReader& files, const std::string& menuPath, const std::string& menuTemplatePath);

#endif  // VELMORA_MENU_MENU_H_
