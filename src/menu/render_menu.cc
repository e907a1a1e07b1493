#include "menu/render_menu.h"

#include <algorithm>
#include <vector>

#include "text/location.h"
#include "text/strings.h"

namespace {

const size_t kNoEntry = static_cast<size_t>(-1);

// One call of renderMenu: the menu, where the lines go, and the current entry found in it.
struct MenuWriter {
  const MenuOptions& options;
  OutputSink& output;
  Messages& messages;
  const MenuEntryList& entries;

  int32_t levelAt(size_t k) const { return entries[k].level; }
  void write(size_t k, MenuEntryRole role) const {
    renderMenuEntry(options, k, role, output, messages);
  }
};

// The page's address as the menu compares it: the output path less one ".de" or ".en".
std::string pagePath(const std::string& outputPath) {
  if (outputPath.size() >= 3) {
    std::string suffix = rightOf(outputPath, 3);
    if (suffix == ".de" || suffix == ".en") return leftOf(outputPath, outputPath.size() - 3);
  }
  return outputPath;
}

// The current entry: the first whose own link is the page's address.
size_t findCurrentEntry(const MenuEntryList& entries, const std::string& page) {
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].link == page) return k;
  }
  return kNoEntry;
}

// The entry whose link entry `index` is written with: itself when it has a link of its own, else
// the first entry with a link down its chain of first children, else kNoEntry. The walk is never
// longer than the chain's indentation is wide, so a whole menu costs about its file's size.
size_t findLinkSource(const MenuEntryList& entries, size_t index) {
  if (!entries[index].link.empty()) return index;
  int32_t last = entries[index].level;
  for (size_t j = index + 1; j < entries.size() && entries[j].level > last; ++j) {
    if (!entries[j].link.empty()) return j;
    last = entries[j].level;
  }
  return kNoEntry;
}

// The current entry's ancestors, nearest first, and the top-level one among them (the current
// entry itself when it is at the top level).
struct Ancestry {
  std::vector<size_t> ancestors;
  size_t top;
};

Ancestry findAncestors(const MenuWriter& w, size_t current) {
  Ancestry found{{}, current};
  int32_t depth = w.levelAt(current);
  if (depth == 0) return found;
  int32_t above = depth;
  for (size_t k = current;; --k) {
    if (w.levelAt(k) < above) {
      found.ancestors.push_back(k);
      above = w.levelAt(k);
    }
    if (w.levelAt(k) == 0) {
      found.top = k;
      return found;
    }
  }
}

// A page with no entry of its own shows the top-level entries only.
void writeTopLevel(const MenuWriter& w, size_t end) {
  for (size_t k = 0; k < end; ++k) {
    if (w.levelAt(k) == 0) w.write(k, MenuEntryRole::Normal);
  }
}

// From the top ancestor down to the current entry: every entry above the current entry's level
// (an ancestor in its own style), and the current entry's earlier siblings.
void writePathToCurrent(const MenuWriter& w, const Ancestry& ancestry, size_t current) {
  const int32_t depth = w.levelAt(current);
  const size_t parent = ancestry.ancestors.empty() ? kNoEntry : ancestry.ancestors.front();
  // Ancestors come in increasing position from the back of the list.
  auto nextAncestor = ancestry.ancestors.rbegin();
  for (size_t k = ancestry.top; k < current; ++k) {
    while (nextAncestor != ancestry.ancestors.rend() && *nextAncestor < k) ++nextAncestor;
    if (w.levelAt(k) < depth) {
      bool isAncestor = nextAncestor != ancestry.ancestors.rend() && *nextAncestor == k;
      w.write(k, isAncestor ? MenuEntryRole::Ancestor : MenuEntryRole::Normal);
    } else if (w.levelAt(k) == depth && k > parent) {
      w.write(k, MenuEntryRole::Normal);
    }
  }
}

// The current entry's direct children; returns the position after its last descendant.
size_t writeChildren(const MenuWriter& w, size_t current) {
  const int32_t depth = w.levelAt(current);
  size_t k = current + 1;
  for (; k < w.entries.size() && w.levelAt(k) > depth; ++k) {
    if (w.levelAt(k) == depth + 1) w.write(k, MenuEntryRole::Normal);
  }
  return k;
}

// After the current entry's subtree: the later siblings of the current entry and of each
// ancestor, and the later top-level entries, never anything below them.
void writeLaterSiblings(const MenuWriter& w, size_t from, int32_t depth) {
  int32_t shallowest = depth;
  for (size_t k = from; k < w.entries.size(); ++k) {
    if (w.levelAt(k) <= shallowest) {
      w.write(k, MenuEntryRole::Normal);
      shallowest = std::min(shallowest, w.levelAt(k));
    }
  }
}

}  // namespace

std::string menuEntryTitle(const MenuOptions& options, size_t index, std::string* warning) {
  const MenuEntryList& entries = options.menu->entries;
  const MenuEntry& entry = entries[index];
  warning->clear();
  if (entry.titleFrom.empty()) return entry.title;
  size_t source = findLinkSource(entries, index);
  const std::string& link = source == kNoEntry ? entry.link : entries[source].link;
  if (options.titles) {
    for (const std::string& page : menuTitleLinks(link, options.outputPath)) {
      auto found = options.titles->find({page, entry.titleFrom});
      if (found == options.titles->end()) continue;
      if (found->second.defined) return found->second.title;
      *warning = "the title of the menu entry of " + page + " comes from the meta-tag " +
                 entry.titleFrom + " of that page, which does not define it: it is empty";
      return std::string();
    }
  }
  *warning = "the title of the menu entry of " + link +
             " comes from that page, which the batch does not make: it is empty";
  return std::string();
}

std::vector<std::pair<std::string, std::string>> titlePages(const Menu& menu) {
  std::vector<std::pair<std::string, std::string>> pages;
  for (size_t k = 0; k < menu.entries.size(); ++k) {
    const MenuEntry& entry = menu.entries[k];
    if (entry.titleFrom.empty()) continue;
    size_t source = findLinkSource(menu.entries, k);
    pages.emplace_back(source == kNoEntry ? entry.link : menu.entries[source].link,
                       entry.titleFrom);
  }
  return pages;
}

void renderMenuEntry(const MenuOptions& options, size_t index, MenuEntryRole role,
                     OutputSink& output, Messages& messages) {
  const MenuEntryList& entries = options.menu->entries;
  const MenuEntry& entry = entries[index];
  std::string titleWarning;
  std::string title = menuEntryTitle(options, index, &titleWarning);
  if (!titleWarning.empty()) {
    Place line{options.menu->menuFileName, options.menu->menuFile->text, entry.line,
               &options.menu->menuFile->lines};
    writeWarning(messages, titleWarning, atLines(line, false));
  }
  size_t source = findLinkSource(entries, index);
  const std::string& link = source == kNoEntry ? entry.link : entries[source].link;
  if (link.empty() && options.warnEmptyMenuLink) {
    Place line{options.menu->menuFileName, options.menu->menuFile->text, entry.line,
               &options.menu->menuFile->lines};
    writeWarning(messages, "empty menu-link for menu-title '" + title + "'", atLines(line, false));
  }
  MenuStyle style = MenuStyle::Normal;
  if (role == MenuEntryRole::Current) style = MenuStyle::Current;
  if (role == MenuEntryRole::Ancestor) {
    style = link.empty() ? MenuStyle::Heading : MenuStyle::LinkedAncestor;
  }
  auto found = options.menu->templates.find(MenuTemplateKey{style, entry.level});
  std::string line = found == options.menu->templates.end() ? std::string() : found->second;
  // The way up first: what a title or a link holds is not looked at for it.
  line = replaceAll(line, "@[Root]", options.root);
  line = replaceAll(line, "@[MenuTitle]", title);
  line = replaceAll(line, "@[MenuLink]", link);
  line += '\n';
  writeOutput(output, line);
}

void renderMenu(const MenuOptions& options, OutputSink& output, Messages& messages) {
  const MenuWriter w{options, output, messages, options.menu->entries};
  size_t current = findCurrentEntry(w.entries, pagePath(options.outputPath));
  if (current == kNoEntry) {
    writeTopLevel(w, w.entries.size());
    return;
  }
  Ancestry ancestry = findAncestors(w, current);
  writeTopLevel(w, ancestry.top);
  writePathToCurrent(w, ancestry, current);
  w.write(current, MenuEntryRole::Current);
  size_t after = writeChildren(w, current);
  writeLaterSiblings(w, after, w.levelAt(current));
}
