// What a page's settings name to read, in one place: the template, the content files, the menu
// file and the menu template (when there is a menu), or for a copy the copied file alone. The
// walk over the page's sources starts from it, and the checks of what the page writes, here and
// in a batch, compare with it.
#ifndef VELMORA_PAGE_PAGE_INPUTS_H_
#define VELMORA_PAGE_PAGE_INPUTS_H_

#include <string>

#include "page/settings.h"
#include "platform/file_system.h"
#include "template/page_sources.h"

/// Calls `visit(path)` for every file that `settings` names to read, in the order above.
template <typename Visit>
void forEachNamedInput(const Settings& settings, Visit&& visit) {
  if (!settings.copyPath.empty()) {
    visit(settings.copyPath);
    return;
  }
  if (!settings.inputPath.empty()) visit(settings.inputPath);
  for (const auto& entry : settings.contentFiles) visit(entry.second);
  if (!settings.menuPath.empty()) {
    visit(settings.menuPath);
    if (!settings.menuTemplatePath.empty()) visit(settings.menuTemplatePath);
  }
}

/// The request that begins the walk over the sources of the page of `settings`, which replaces
/// the file `output` (null when there is none).
SourceRequest sourceRequestOf(const Settings& settings, const FileIdentity* output);

#endif  // VELMORA_PAGE_PAGE_INPUTS_H_
