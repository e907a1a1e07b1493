// What the lists of one page show, resolved by the batch before the page is made and handed to
// the renderer, which writes them from it: for each list tag (by its argument) the pages it lists
// in order, or for the page of a by= list the values; the meta-tags that lists give the page
// (list.part, list.value, ...); the menu's titles taken from pages; and the digest of all that,
// which tells whether the page must be made again.
#ifndef VELMORA_LISTS_PAGE_LISTS_H_
#define VELMORA_LISTS_PAGE_LISTS_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lists/list_entry.h"
#include "lists/list_request.h"
#include "lists/set_book.h"
#include "menu/menu.h"

/// The kind of a tag that lists pages.
enum class ListKind { List, Feed, Sitemap };

/// The key of a list tag of kind `kind` with `argument` among a page's lists.
std::string listKey(ListKind kind, const std::string& argument);

/// A value of a by= list, on the page that lists the values.
struct ListedValue {
  std::string value;  ///< as the pages write it
  size_t count = 0;   ///< the pages that have it
  std::string path;   ///< its page
};

/// One list tag of the page, resolved.
struct ResolvedList {
  ListKind kind = ListKind::List;
  std::string error;  ///< the tag's argument cannot be read: the page fails with this
  ListRequest spec;
  bool ofValues = false;
  std::vector<const ListEntry*> pages;
  std::vector<ListedValue> values;
  /// The set's pages that do not define the sort key: how many, and the first few paths.
  size_t withoutKey = 0;
  std::vector<std::string> withoutKeyNamed;
};

/// The page's role among the pages that its lists make of it.
struct PageRole {
  size_t part = 1;                     ///< with per=: its part, from 1
  bool valuesPage = false;             ///< the page of a by= list itself, which lists the values
  const std::string* value = nullptr;  ///< a value's page: its value
};

/// A value's page, by value, for the links of the page that lists the values.
using ValuePages = std::map<std::string, std::string>;

struct PageLists {
  std::string path;                           ///< the page's own output path, normal
  std::map<std::string, ResolvedList> lists;  ///< by listKey
  /// The meta-tags that lists give the page, defined as a -t would be.
  std::vector<std::pair<std::string, std::string>> given;
  const MenuTitleTable* menuTitles = nullptr;
  std::vector<std::string> warnings;  ///< about its lists (values that make one name)
  std::string error;                  ///< its lists cannot be made: the page fails with this
  uint64_t digest = 0;                ///< of everything it shows of other pages
  /// For its dependency file: the files of the pages in its sets, and the folders where new
  /// ones may come; with `byDates`, the page is made again when the newest of them is newer
  /// than it, as make decides.
  std::vector<std::string> dependencies;
  bool byDates = false;
  int64_t newestDependency = 0;
};

/// Resolves the list `spec` of kind `kind` for the page at `pagePath` in `role`, from the sets
/// that `book` has made ready; `values` names the values' pages for the page of a by= list.
ResolvedList resolveList(const SetBook& book, const ListRequest& spec, ListKind kind,
                         const std::string& pagePath, const PageRole& role,
                         const ValuePages& values);

/// resolveList from the set `set` (book.find of the request; null for none), found before.
ResolvedList resolveListIn(const SetBook& book, const SortedSet* set, const ListRequest& spec,
                           ListKind kind, const std::string& pagePath, const PageRole& role,
                           const ValuePages& values);

/// The digest of what `lists` shows: for each list, each listed page's path and the values of
/// its meta-tags `names` (the page's Entry tags, and what feeds and sitemaps write), or each
/// value with its count and page; the meta-tags given; and `menuTitles`, the titles the page's
/// menu takes from pages, as they were found.
uint64_t listsDigest(const PageLists& lists, const std::vector<std::string>& names,
                     const std::vector<std::string>& menuTitles);

/// The meta-tags that feeds and sitemaps read of each page.
const std::vector<std::string>& feedNames();

#endif  // VELMORA_LISTS_PAGE_LISTS_H_
