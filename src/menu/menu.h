// The navigation menu's data: the entries of the menu file and the line templates of the menu
// template file, loaded once per page by loadMenu.
#ifndef VELMORA_MENU_MENU_H_
#define VELMORA_MENU_MENU_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// One line of the menu file: its title, its link (may be empty) and its depth (0 = top).
struct MenuEntry {
  MenuEntry(const std::string& title, const std::string& link, int32_t level)
      : title(title), link(link), level(level) {}
  std::string title;
  std::string link;
  int32_t level;
};

/// The menu entries in menu-file order.
extern std::vector<MenuEntry> MenuEntryList;

/// Line templates by key: style offset (N 0, H 16000, L 32000, S 48000) plus level.
extern std::map<int64_t, std::string> MenuTemplateTable;

/// Key offsets of the four menu styles.
enum MenuStyleOffset : int64_t {
  kStyleNormal = 0,
  kStyleHeading = 16000,
  kStyleLinkedAncestor = 32000,
  kStyleCurrent = 48000,
};

/// Reads the menu file and the menu template file when a menu file was given; fatal on a
/// malformed line or a file that cannot be opened.
void loadMenu();

#endif  // VELMORA_MENU_MENU_H_
