// One page's state: its settings, its tables, its output and its messages, passed explicitly
// to everything that makes the page, so that pages can be made side by side in threads.
#ifndef VELMORA_PAGE_PAGE_H_
#define VELMORA_PAGE_PAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lists/page_lists.h"
#include "menu/menu.h"
#include "page/output_file.h"
#include "page/settings.h"
#include "page/shared_inputs.h"
#include "template/list_tags.h"
#include "template/meta_tags.h"
#include "template/page_sources.h"
#include "template/render_template.h"
#include "text/messages.h"
#include "text/read_file.h"

/// What a batch recorded of the page when it last made it: the page is made again unless its
/// output is still the file written then and its sources are as they were.
struct PageRecord {
  uint64_t sources = 0;  ///< sourcesDigest of what it was made from
  FileIdentity identity;
  int64_t size = 0;
  int64_t modifiedNanos = 0;
  uint64_t lists = 0;  ///< of a page that lists pages: what the batch's record says of its lists
};

/// What making a page wrote, for a batch to record.
struct PageWritten {
  bool output = false;      ///< the output is a regular file made now, or found up to date
  FileStatus outputStatus;  ///< its status now
  uint64_t sources = 0;     ///< sourcesDigest of what it is made from
  bool depFile = false;     ///< the dependency file was written
  int64_t depFileSize = 0;
  std::vector<std::string> foldersMade;  ///< the folders made for the page's files, as named
};

/// What the first pass keeps of a page that lists pages, which it leaves to the second: what
/// the second pass takes over.
struct DeferredPage {
  ListTagUse uses;
  std::shared_ptr<const Menu> menu;  ///< its menu, when it takes titles from pages
  bool ownUpToDate = false;          ///< its output is newer than its files, its settings unchanged
  std::vector<SourceFile> walked;    ///< its files, their texts let go
  Messages messages;                 ///< what the first pass said of it
  std::vector<std::string> foldersMade;  ///< the folders it made for its files
};

/// In a batch, what the first pass over a page found, for the lists of the batch: what lists
/// show of the page (its meta-tags, and its files for their dependency files), and whether the
/// page lists pages itself; such a page is left to the second pass, which makes it from its
/// lists once every page has been looked at. A batch keeps one for every page, so what only a
/// page that lists pages needs is kept apart, for those pages alone.
struct PageProbe {
  bool collectOnly = false;    ///< the page is only looked at: this run does not make it
  bool looked = false;         ///< it is a page whose files were looked at (not a copy)
  bool listsPages = false;     ///< it holds tags of lists, or its menu takes titles from pages
  bool metaTagsKnown = false;  ///< its meta-tags could be collected
  std::vector<std::pair<std::string, std::string>> metaTags;
  std::string sources;  ///< its files, as named, each ended by a NUL byte (as ListEntry keeps them)
  int64_t newestSource = 0;
  /// Its files were walked whole and it did not fail (made, up to date, or left to the second
  /// pass): `ownSources` is then the sourcesDigest of its files.
  bool walkedWhole = false;
  uint64_t ownSources = 0;
  std::unique_ptr<DeferredPage>
      deferred;  ///< of a page that lists pages, or left to the second pass

  /// What is kept of the page for the second pass, made when first asked for.
  DeferredPage& keep() {
    if (!deferred) deferred.reset(new DeferredPage);
    return *deferred;
  }
  /// What was kept of the page for the second pass; nothing (an empty one) when none was.
  const DeferredPage& kept() const {
    static const DeferredPage none;
    return deferred ? *deferred : none;
  }
};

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
  /// In a batch: what it recorded of the page when it made it last; null for nothing recorded.
  const PageRecord* recorded = nullptr;
  PageWritten written;
  /// In a batch's first pass: where what it finds goes (see PageProbe).
  PageProbe* probe = nullptr;
  /// In its second pass: what the page's lists show, and what the first pass found of it (null
  /// when it was not looked at in this making).
  const PageLists* lists = nullptr;
  const PageProbe* probed = nullptr;
};

/// How a page ended; Deferred: a batch's first pass left it to the second.
enum class PageOutcome { Made, UpToDate, Failed, Deferred };

#endif  // VELMORA_PAGE_PAGE_H_
