// Loading the menu file (TAB-indented "title//link" lines) and the menu template file
// ("<style><level>:<separator><line template>" lines).
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "driver/fatal_error.h"
#include "driver/settings.h"
#include "menu/menu.h"
#include "text/read_file.h"

std::vector<MenuEntry> MenuEntryList;
std::map<int64_t, std::string> MenuTemplateTable;

namespace {

void loadMenuEntries() {
  int32_t previousLevel = -1;
  const std::vector<std::string> lines = readLines(settings.menuPath);
  // One allocation for the whole list: growing it step by step would at times hold it twice.
  MenuEntryList.reserve(lines.size());
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    std::string::size_type slashes = line.find("//");
    std::string title = slashes == std::string::npos ? line : line.substr(0, slashes);
    std::string link = slashes == std::string::npos ? std::string() : line.substr(slashes + 2);
    std::string::size_type tabs = title.find_first_not_of('\t');
    if (tabs == std::string::npos) tabs = title.size();
    int32_t level = static_cast<int32_t>(tabs);
    if (level > previousLevel + 1) {
      if (previousLevel == -1) {
        fatalError("The first menu entry must be at level 0, no TABS are allowed.");
      }
      fatalError(
          "The level of a submenu entry may only be one level higher than the previous entry.\n");
    }
    previousLevel = level;
    MenuEntryList.emplace_back(title.substr(tabs), link, level);
  }
}

int64_t styleOffset(char letter) {
  switch (letter) {
    case 'N':
      return kStyleNormal;
    case 'H':
      return kStyleHeading;
    case 'L':
      return kStyleLinkedAncestor;
    case 'S':
      return kStyleCurrent;
  }
  fatalError("No valid menu-style (N, H, L S) defined in menu template.\n");
}

// The level number between the style letter and the ':', read like a C integer; out-of-range
// numbers are held at the limits of a 32-bit integer.
int32_t levelNumber(const std::string& text) {
  errno = 0;
  long long value = strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void loadMenuTemplates() {
  for (const std::string& line : readLines(settings.menuTemplatePath)) {
    if (line.empty()) continue;
    std::string::size_type colon = line.find(':');
    if (colon == std::string::npos) fatalError("missing ':' in menu template file");
    int64_t offset = styleOffset(line[0]);
    int32_t level = levelNumber(line.substr(1, colon - 1));
    int64_t key = offset + level - 1;
    // The byte after the ':' only separates; a line that ends there has an empty template.
    std::string lineTemplate = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    if (!MenuTemplateTable.emplace(key, lineTemplate).second) {
      fatalError("Menu level #%d already defined in menu template", level);
    }
  }
}

}  // namespace

void loadMenu() {
  if (settings.menuPath.empty()) return;
  loadMenuEntries();
  loadMenuTemplates();
}
