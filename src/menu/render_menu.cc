#include "menu/render_menu.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/output_file.h"
#include "driver/settings.h"
#include "menu/menu.h"
#include "text/strings.h"

namespace {

const size_t kNoEntry = static_cast<size_t>(-1);

std::string pagePath() {
  const std::string& path = settings.outputPath;
  if (path.size() >= 3) {
    std::string suffix = rightOf(path, 3);
    if (suffix == ".de" || suffix == ".en") return leftOf(path, path.size() - 3);
  }
  return path;
}

int32_t levelAt(size_t k) { return MenuEntryList[k].level; }

// The entry whose link entry `index` is written with: itself when it has a link of its own, else
// the first entry with a link down its chain of first children, else kNoEntry. The walk is never
// longer than the chain's indentation is wide, so a whole menu costs about its file's size.
size_t findLinkSource(size_t index) {
  if (!MenuEntryList[index].link.empty()) return index;
  int32_t last = levelAt(index);
  for (size_t j = index + 1; j < MenuEntryList.size() && levelAt(j) > last; ++j) {
    if (!MenuEntryList[j].link.empty()) return j;
    last = levelAt(j);
  }
  return kNoEntry;
}

}  // namespace

void renderMenuEntry(size_t index, MenuEntryRole role) {
  const MenuEntry& entry = MenuEntryList[index];
  size_t source = findLinkSource(index);
  const std::string& link = source == kNoEntry ? entry.link : MenuEntryList[source].link;
  if (link.empty() && settings.warnEmptyMenuLink) {
    fprintf(stderr, "Warning: empty menu-link for menu-title '%s'\n", entry.title.c_str());
  }
  int64_t offset = kStyleNormal;
  if (role == MenuEntryRole::Current) offset = kStyleCurrent;
  if (role == MenuEntryRole::Ancestor) offset = link.empty() ? kStyleHeading : kStyleLinkedAncestor;
  auto found = MenuTemplateTable.find(offset + entry.level);
  std::string line = found == MenuTemplateTable.end() ? std::string() : found->second;
  line = replaceAll(line, "@[MenuTitle]", entry.title);
  line = replaceAll(line, "@[MenuLink]", link);
  line += '\n';
  writeOutput(line.data(), line.size());
}

void renderMenu() {
  if (settings.menuPath.empty() && settings.warnMenuWithoutFile) {
    fprintf(stderr,
            "Warning: a menu is referenced in input HTML template, but no menu file was "
            "specified.\n");
    return;
  }
  const size_t count = MenuEntryList.size();
  const std::string page = pagePath();
  size_t c = 0;
  while (c < count && MenuEntryList[c].link != page) ++c;
  if (c == count) {
    for (size_t k = 0; k < count; ++k) {
      if (levelAt(k) == 0) renderMenuEntry(k, MenuEntryRole::Normal);
    }
    return;
  }
  const int32_t d = levelAt(c);

  // Ancestors, nearest first; t is the top-level one (or c itself at the top level).
  std::vector<size_t> ancestors;
  size_t t = c;
  if (d > 0) {
    int32_t m = d;
    for (size_t k = c;; --k) {
      if (levelAt(k) < m) {
        ancestors.push_back(k);
        m = levelAt(k);
      }
      if (levelAt(k) == 0) {
        t = k;
        break;
      }
    }
  }
  const size_t parent = ancestors.empty() ? kNoEntry : ancestors.front();

  for (size_t k = 0; k < t; ++k) {
    if (levelAt(k) == 0) renderMenuEntry(k, MenuEntryRole::Normal);
  }
  // Ancestors come in increasing position from the back of the list.
  auto nextAncestor = ancestors.rbegin();
  for (size_t k = t; k < c; ++k) {
    while (nextAncestor != ancestors.rend() && *nextAncestor < k) ++nextAncestor;
    const int32_t level = levelAt(k);
    if (level < d) {
      bool isAncestor = nextAncestor != ancestors.rend() && *nextAncestor == k;
      renderMenuEntry(k, isAncestor ? MenuEntryRole::Ancestor : MenuEntryRole::Normal);
    } else if (level == d && k > parent) {
      renderMenuEntry(k, MenuEntryRole::Normal);
    }
  }
  renderMenuEntry(c, MenuEntryRole::Current);
  size_t k = c + 1;
  for (; k < count && levelAt(k) > d; ++k) {
    if (levelAt(k) == d + 1) renderMenuEntry(k, MenuEntryRole::Normal);
  }
  int32_t m = d;
  for (; k < count; ++k) {
    if (levelAt(k) <= m) {
      renderMenuEntry(k, MenuEntryRole::Normal);
      m = std::min(m, levelAt(k));
    }
  }
}
