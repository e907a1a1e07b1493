#include "page/list_page.h"

#include <algorithm>

#include "page/shared_inputs.h"
#include "text/page_error.h"

namespace {

// Notes in page.probe the files the page is made from, for the lists that show it.
void noteFiles(Page& page) {
  PageProbe& probe = *page.probe;
  probe.looked = true;
  probe.sources.clear();
  probe.newestSource = 0;
  size_t length = 0;
  for (const SourceFile& file : page.sources.files) length += file.path.size() + 1;
  probe.sources.reserve(length);
  for (const SourceFile& file : page.sources.files) {
    probe.sources += file.path;
    probe.sources.push_back('\0');
    if (file.exists) probe.newestSource = std::max(probe.newestSource, file.status.modifiedNanos);
  }
}

}  // namespace

std::shared_ptr<const Menu> menuWithPageTitles(Page& page) {
  const Settings& settings = page.settings;
  if (settings.menuPath.empty() || settings.menuTemplatePath.empty()) return nullptr;
  try {
    std::shared_ptr<const Menu> menu =
        sharedMenu(*page.shared, page.files, settings.menuPath, settings.menuTemplatePath);
    return takesTitlesFromPages(*menu) ? menu : nullptr;
  } catch (const PageError&) {
    return nullptr;
  }
}

bool mayListPages(Page& page) {
  for (const NamedContent& content : page.sources.contents) {
    FileStatus status;
    if (!cachedFileStatus(page.files, content.path, &status) || status.kind != FileKind::Regular) {
      continue;
    }
    PageError error;
    FileText text = sourceText(page.files, page.sources, content.path, &error);
    if (text && holdsListTags(*text)) return true;
  }
  const Settings& settings = page.settings;
  FileStatus menu, menuTemplate;
  if (!settings.menuPath.empty() && cachedFileStatus(page.files, settings.menuPath, &menu) &&
      menu.kind == FileKind::Regular && !settings.menuTemplatePath.empty() &&
      cachedFileStatus(page.files, settings.menuTemplatePath, &menuTemplate) &&
      menuTemplate.kind == FileKind::Regular) {
    return menuWithPageTitles(page) != nullptr;
  }
  return false;
}

void noteListingNone(Page& page) {
  if (!page.probe) return;
  noteFiles(page);
  page.probe->listsPages = false;
}

bool looksAtLists(Page& page) {
  ListTagUse uses = findListTags(page.files, page.sources, page.probe == nullptr);
  std::shared_ptr<const Menu> menu = menuWithPageTitles(page);
  bool lists = uses.any || menu;
  if (!page.probe) {
    if (!lists) return false;
    PageError error =
        uses.any ? PageError::fault("a page that lists pages is made in a batch, which knows them")
                       .at(uses.where)
                 : PageError::fault("the menu " + displayPath(page.settings.menuPath) +
                                    " takes titles from pages, which a batch knows");
    throw error.because(hintLine("make it with -b BATCH, or this page of it with -b BATCH -p " +
                                 displayPath(page.settings.outputPath)));
  }
  noteFiles(page);
  PageProbe& probe = *page.probe;
  probe.listsPages = lists;
  if (lists) {
    DeferredPage& deferred = probe.keep();
    deferred.uses = std::move(uses);
    deferred.menu = std::move(menu);
  }
  return lists;
}

void noteMetaTags(Page& page, bool collected) {
  if (!page.probe) return;
  PageProbe& probe = *page.probe;
  MetaTagTable own;
  if (!collected) {
    try {
      collectMetaTags(page.files, page.sources, page.settings.metaTags, &own);
    } catch (const PageError&) {
      probe.metaTagsKnown = false;
      probe.metaTags.clear();
      return;
    }
  }
  const MetaTagTable& table = collected ? page.metaTags : own;
  probe.metaTagsKnown = true;
  probe.metaTags.clear();
  probe.metaTags.reserve(table.size());
  for (const auto& tag : table) {
    // What lists give a page is no value of its own, for other lists to show.
    if (isListName(tag.first)) continue;
    probe.metaTags.emplace_back(tag.first, tag.second.value);
  }
}

std::vector<GivenMetaTag> givenMetaTags(const Page& page) {
  std::vector<GivenMetaTag> given = page.settings.metaTags;
  if (page.lists) {
    for (const auto& tag : page.lists->given) {
      given.push_back(GivenMetaTag{tag.first, tag.second, "its lists"});
    }
  }
  return given;
}
