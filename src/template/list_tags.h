// The tags of a page that list pages, found before the page is made, in every file it is made
// from that holds tags (the template, the content files and the files they include; in a
// Markdown file, those that are no code), wherever they stand: a batch resolves the lists they
// name from its other pages' meta-tags and makes the page after those, and a run of one page
// refuses a page that holds one.
#ifndef VELMORA_TEMPLATE_LIST_TAGS_H_
#define VELMORA_TEMPLATE_LIST_TAGS_H_

#include <string>
#include <utility>
#include <vector>

#include "lists/page_lists.h"
#include "template/page_sources.h"
#include "text/read_file.h"

struct ListTagUse {
  /// Each List, Feed and Sitemap tag's kind and argument, each once, in the order met.
  std::vector<std::pair<ListKind, std::string>> lists;
  /// The names that Entry and IfEntry tags read, each once, in byte order.
  std::vector<std::string> entryNames;
  bool any = false;   ///< the page holds a tag of a list, of any kind
  std::string where;  ///< the first one's place, as an error names it
};

/// True when the text of `file` holds the beginning of a tag of a list (in code or not).
bool holdsListTags(const FileData& file);

/// The list tags of the files of `sources` (walked as far as the page has read them); with
/// `where`, the first one's place too.
ListTagUse findListTags(FileReader& files, const PageSources& sources, bool where);

#endif  // VELMORA_TEMPLATE_LIST_TAGS_H_
