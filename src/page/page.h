// One page's state: its settings, its tables, its output and its messages, passed explicitly
// to everything that makes the page, so that pages can be made side by side in threads.
#ifndef VELMORA_PAGE_PAGE_H_
#define VELMORA_PAGE_PAGE_H_

#include <memory>

#include "menu/menu.h"
#include "page/output_file.h"
#include "page/settings.h"
#include "page/shared_inputs.h"
#include "template/meta_tags.h"
#include "template/page_sources.h"
#include "template/render_template.h"
#include "text/messages.h"
#include "text/read_file.h"

struct Page {
  Settings settings;
  Messages messages;
  FileReader files;
  PageSources sources;
  MetaTagTable metaTags;
  std::shared_ptr<const Menu> menu;
  OutputTarget outputTarget;    ///< what the page replaces, examined when the page starts
  bool outputExamined = false;  ///< examined already (by the batch, before any page was made)
  OutputFile output;            ///< the page while it is written
  RenderState render;
  SharedInputs* shared = nullptr;
  /// In a batch: the page's settings differ from those it was made with last, so it is made
  /// again whatever the dates of its files.
  bool settingsChanged = false;
};

/// How a page ended.
enum class PageOutcome { Made, UpToDate, Failed };

#endif  // VELMORA_PAGE_PAGE_H_
