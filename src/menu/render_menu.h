// Writing the navigation menu for the page being generated: the top-level entries, the path
// down to the page's own entry with the siblings along it, and the entry's children.
#ifndef VELMORA_MENU_RENDER_MENU_H_
#define VELMORA_MENU_RENDER_MENU_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "menu/menu.h"
#include "text/messages.h"
#include "text/output_sink.h"

/// How an entry relates to the current page; decides its line template.
enum class MenuEntryRole { Normal, Ancestor, Current };

/// What writing the menu reads of the page: the menu (null when no menu file was given), the
/// page's address, and which warnings are wanted; the titles that entries take from pages (null
/// outside a batch), and the way up to the site's root, for "@[Root]" in a line template.
struct MenuOptions {
  const Menu* menu;
  const std::string& outputPath;
  bool warnEmptyMenuLink;
  bool warnMenuWithoutFile;
  const MenuTitleTable* titles = nullptr;
  std::string root{};
};

/// The title of entry `index` for the page: its own, or the one it takes from a page; with
/// `warning`, what is wrong with one it takes (empty when nothing is).
std::string menuEntryTitle(const MenuOptions& options, size_t index, std::string* warning);

/// For each entry of `menu` that takes its title from a page: the link it is written with (its
/// own, or its first child's) and the meta-tag's name.
std::vector<std::pair<std::string, std::string>> titlePages(const Menu& menu);

/// Writes the menu for the page, one line per visible entry; `options.menu` must be set. Never
/// fails.
void renderMenu(const MenuOptions& options, OutputSink& output, Messages& messages);

/// Writes entry `index` in `role` from its line template, warning when it has no link at all.
void renderMenuEntry(const MenuOptions& options, size_t index, MenuEntryRole role,
                     OutputSink& output, Messages& messages);

#endif  // VELMORA_MENU_RENDER_MENU_H_
