// Loading the menu file (TAB-indented "title//link" lines) and the menu template file
// ("<style><level>:<separator><line template>" lines).
#include <cstdint>

#include "menu/menu.h"
#include "text/fatal_error.h"

namespace {

void loadMenuEntries(const TextLines& file, Menu* menu) {
  int32_t previousLevel = -1;
  // One allocation for the whole list: growing it step by step would at times hold it twice.
  menu->entries.reserve(file.lines.size());
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const std::string& line = file.lines[i];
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
    menu->entries.emplace_back(title.substr(tabs), link, level, file.starts[i]);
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

// The level number between the style letter and the ':', read like a C integer: optional white
// space, an optional sign, digits; anything after them is ignored, and no digits read as 0. A
// number that a 32-bit integer cannot hold is refused, with the digits as they were written.
int32_t levelNumber(const std::string& text) {
  size_t p = text.find_first_not_of(" \t\n\v\f\r");
  if (p == std::string::npos) return 0;
  size_t start = p;
  bool negative = text[p] == '-';
  if (text[p] == '+' || text[p] == '-') ++p;
  int64_t value = 0;
  size_t digits = p;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    // Beyond ten digits the value is out of range anyway: it need not grow any further.
    if (value < 10000000000LL) value = value * 10 + (text[p] - '0');
  }
  if (p == digits) return 0;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) {
    fatalError("Menu level #%s out of range in menu template",
               text.substr(start, p - start).c_str());
  }
  return static_cast<int32_t>(value);
}

void loadMenuTemplates(const TextLines& file, Menu* menu) {
  for (const std::string& line : file.lines) {
    if (line.empty()) continue;
    std::string::size_type colon = line.find(':');
    if (colon == std::string::npos) fatalError("missing ':' in menu template file");
    int64_t offset = styleOffset(line[0]);
    int32_t level = levelNumber(line.substr(1, colon - 1));
    int64_t key = offset + level - 1;
    // The byte after the ':' only separates; a line that ends there has an empty template.
    std::string lineTemplate = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    if (!menu->templates.emplace(key, lineTemplate).second) {
      fatalError("Menu level #%d already defined in menu template", level);
    }
  }
}

}  // namespace

Menu loadMenu(FileReader& files, const std::string& menuPath, const std::string& menuTemplatePath) {
  Menu menu;
  // The menu file is checked whole before the menu template file is opened.
  TextLines entries = readLines(files, menuPath);
  menu.menuFile = entries.file;
  menu.menuFileName = displayPath(convertedPath(menuPath));
  loadMenuEntries(entries, &menu);
  loadMenuTemplates(readLines(files, menuTemplatePath), &menu);
  return menu;
}
