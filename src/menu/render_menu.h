// Writing the navigation menu for the page being generated: the top-level entries, the path
// down to the page's own entry with the siblings along it, and the entry's children.
#ifndef VELMORA_MENU_RENDER_MENU_H_
#define VELMORA_MENU_RENDER_MENU_H_

#include <cstddef>

/// How an entry relates to the current page; decides its line template.
enum class MenuEntryRole { Normal, Ancestor, Current };

/// Writes the menu for outputPath to the page, one line per visible entry; never fails.
void renderMenu();

/// Writes entry `index` in `role` from its line template, warning when it has no link at all.
void renderMenuEntry(size_t index, MenuEntryRole role);

#endif  // VELMORA_MENU_RENDER_MENU_H_
