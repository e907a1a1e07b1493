// Loading the menu file (TAB-indented "title//link" lines) and the menu template file
// ("<style><level>:<separator><line template>" lines).
#include <cstdint>

#include "menu/menu.h"
#include "text/location.h"
#include "text/page_error.h"

namespace {

// Where byte `offset` of line `i` of `file` stands.
Place linePlace(const TextLines& file, const std::string& name, size_t i, size_t offset) {
  return Place{name, file.file->text, file.starts[i] + offset, &file.file->lines};
}

// Ends the page with `message` about line `i`.
[[noreturn]] void lineError(const TextLines& file, const std::string& name, size_t i,
                            const std::string& message) {
  throw PageError::fault(message).at(atLines(linePlace(file, name, i, 0), true));
}

// Blanks that an author meant as indentation, or that stick to the title or the link, make a
// menu that looks right in the file and wrong on the page: they are warned about.
void findBlanks(const TextLines& file, size_t i, size_t tabs, std::string::size_type slashes,
                Menu* menu) {
  const std::string& line = file.lines[i];
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  if (tabs < line.size() && line[tabs] == ' ') {
    menu->blankWarnings.push_back(
        MenuWarning{"menu line begins with a blank: only TABs give a menu entry its level",
                    atLines(linePlace(file, menu->menuFileName, i, tabs), false)});
  }
  if (slashes != std::string::npos && ((slashes > tabs && isBlank(line[slashes - 1])) ||
                                       (slashes + 2 < line.size() && isBlank(line[slashes + 2])))) {
    menu->blankWarnings.push_back(
        MenuWarning{"blank next to '//' in menu line: it stays part of the title or the link",
                    atLines(linePlace(file, menu->menuFileName, i, slashes), false)});
  }
}

// The meta-tag whose value a title written "@[Tag:NAME]" takes from the page its link leads to;
// empty for any other title.
std::string titleFromPage(const std::string& title) {
  static const char kOpen[] = "@[Tag:";
  size_t open = sizeof kOpen - 1;
  if (title.size() <= open + 1 || title.compare(0, open, kOpen) != 0 || title.back() != ']') {
    return std::string();
  }
  std::string name = title.substr(open, title.size() - open - 1);
  if (name.find_first_of(":]%") != std::string::npos) return std::string();
  return name;
}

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
        lineError(file, menu->menuFileName, i,
                  "The first menu entry must be at level 0, no TABS are allowed.");
      }
      lineError(
          file, menu->menuFileName, i,
          "The level of a submenu entry may only be one level higher than the previous entry.\n");
    }
    findBlanks(file, i, tabs, slashes, menu);
    previousLevel = level;
    menu->entries.emplace_back(title.substr(tabs), link, level, file.starts[i]);
    menu->entries.back().titleFrom = titleFromPage(menu->entries.back().title);
  }
}

// The style of a style letter; false for a byte that is no style.
bool styleOf(char letter, MenuStyle* style) {
  switch (letter) {
    case 'N':
      *style = MenuStyle::Normal;
      return true;
    case 'H':
      *style = MenuStyle::Heading;
      return true;
    case 'L':
      *style = MenuStyle::LinkedAncestor;
      return true;
    case 'S':
      *style = MenuStyle::Current;
      return true;
  }
  return false;
}

// The level number between the style letter and the ':', read like a C integer: optional white
// space, an optional sign, digits; anything after them is ignored, and no digits read as 0. A
// number that a 32-bit integer cannot hold is refused: false, with the message in `outOfRange`
// showing the digits as they were written.
bool levelNumber(const std::string& text, int32_t* level, std::string* outOfRange) {
  *level = 0;
  size_t p = text.find_first_not_of(" \t\n\v\f\r");
  if (p == std::string::npos) return true;
  size_t start = p;
  bool negative = text[p] == '-';
  if (text[p] == '+' || text[p] == '-') ++p;
  int64_t value = 0;
  size_t digits = p;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    // Beyond ten digits the value is out of range anyway: it need not grow any further.
    if (value < 10000000000LL) value = value * 10 + (text[p] - '0');
  }
  if (p == digits) return true;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) {
    *outOfRange = "Menu level #" + text.substr(start, p - start) + " out of range in menu template";
    return false;
  }
  *level = static_cast<int32_t>(value);
  return true;
}

void loadMenuTemplates(const TextLines& file, const std::string& name, Menu* menu) {
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const std::string& line = file.lines[i];
    if (line.empty()) continue;
    std::string::size_type colon = line.find(':');
    if (colon == std::string::npos) lineError(file, name, i, "missing ':' in menu template file");
    MenuStyle style;
    if (!styleOf(line[0], &style)) {
      lineError(file, name, i, "No valid menu-style (N, H, L S) defined in menu template.\n");
    }
    int32_t level;
    std::string outOfRange;
    if (!levelNumber(line.substr(1, colon - 1), &level, &outOfRange)) {
      lineError(file, name, i, outOfRange);
    }
    MenuTemplateKey key{style, int64_t{level} - 1};
    // The byte after the ':' only separates; a line that ends there has an empty template.
    std::string lineTemplate = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    if (!menu->templates.emplace(key, lineTemplate).second) {
      lineError(file, name, i,
                "Menu level #" + std::to_string(level) + " already defined in menu template");
    }
  }
}

}  // namespace

bool takesTitlesFromPages(const Menu& menu) {
  for (const MenuEntry& entry : menu.entries) {
    if (!entry.titleFrom.empty()) return true;
  }
  return false;
}

std::vector<std::string> menuTitleLinks(const std::string& link, const std::string& outputPath) {
  std::vector<std::string> links;
  if (outputPath.size() >= 3) {
    std::string suffix = outputPath.substr(outputPath.size() - 3);
    if (suffix == ".de" || suffix == ".en") links.push_back(link + suffix);
  }
  links.push_back(link);
  return links;
}

Menu loadMenu(FileReader& files, const std::string& menuPath, const std::string& menuTemplatePath) {
  Menu menu;
  // The menu file is checked whole before the menu template file is opened.
  TextLines entries = readLines(files, menuPath);
  menu.menuFile = entries.file;
  menu.menuFileName = displayPath(menuPath);
  loadMenuEntries(entries, &menu);
  loadMenuTemplates(readLines(files, menuTemplatePath), displayPath(menuTemplatePath), &menu);
  return menu;
}
