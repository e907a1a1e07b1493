// The pages that a page's lists make of it: with per=N, its further parts, "page/2/NAME",
// "page/3/NAME" beside it, as many as its longest such list needs; with by=NAME, a page for each
// value of the meta-tag, "VALUE/NAME" beside it (with per=, each in parts too), while the page
// itself lists the values. Each made page has its role, and the meta-tags that lists give it.
#ifndef VELMORA_LISTS_PAGE_SPLITS_H_
#define VELMORA_LISTS_PAGE_SPLITS_H_

#include <string>
#include <utility>
#include <vector>

#include "lists/list_request.h"
#include "lists/page_lists.h"
#include "lists/set_book.h"

struct MadePage {
  std::string path;  ///< normal
  PageRole role;     ///< its `value` points to `value` below
  std::string value;
  std::vector<std::pair<std::string, std::string>> given;
};

struct PageSplit {
  std::vector<MadePage> pages;  ///< the page itself first
  ValuePages valuePages;        ///< each value's page
  std::vector<std::string> warnings;
  std::string error;  ///< its lists split it in two ways
};

/// The pages that the lists `specs` (of List tags, their sets made ready in `book`) make of the
/// page at the normal path `pagePath`.
PageSplit splitPage(const std::string& pagePath, const std::vector<ListRequest>& specs,
                    const SetBook& book);

#endif  // VELMORA_LISTS_PAGE_SPLITS_H_
