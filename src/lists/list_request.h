// What a list tag asks for, as its argument writes it: the set, a pattern of output paths, and
// the options after it, apart by blanks ("posts/*.html sort=date reverse per=10").
#ifndef VELMORA_LISTS_LIST_REQUEST_H_
#define VELMORA_LISTS_LIST_REQUEST_H_

#include <cstddef>
#include <string>

/// The names that lists give the pages they make (list.part, list.value, ...) begin with this.
inline constexpr char kListNamePrefix[] = "list.";

struct ListRequest {
  std::string pattern;
  std::string sortKey;  ///< empty: by output path
  bool reverse = false;
  size_t first = 0;  ///< 0: every page
  size_t per = 0;    ///< 0: the page is not made in parts
  std::string by;    ///< the meta-tag whose values each get a page; empty for none
  std::string ifName, unlessName;
  enum class Near { None, Previous, Next } near = Near::None;
  bool translations = false;
  bool others = false;
};

/// Reads the argument of a List, Feed or Sitemap tag; false with `error` saying what is wrong
/// (an unknown option, a number that is none, a name that lists give, no pattern).
bool parseListRequest(const std::string& argument, ListRequest* spec, std::string* error);

/// What decides which pages a list holds and in which order, and nothing else: lists whose
/// requests have the same key share one sorted set.
std::string setKey(const ListRequest& spec);

/// True when `name` is one that lists give the pages they make.
bool isListName(const std::string& name);

#endif  // VELMORA_LISTS_LIST_REQUEST_H_
