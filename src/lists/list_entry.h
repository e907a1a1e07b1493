// What lists know of one page of a batch: its output path, its meta-tags as the page defines
// them (its files' definitions, front matter and -t options: never what lists give it), and,
// for the dependency files of the pages that list it, the files it is made from.
#ifndef VELMORA_LISTS_LIST_ENTRY_H_
#define VELMORA_LISTS_LIST_ENTRY_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ListEntry {
  std::string path;  ///< the output path, normal (normalPagePath)
  /// The meta-tags, by name in byte order.
  std::vector<std::pair<std::string, std::string>> tags;
  /// The files it is made from, as the page names them, each ended by a NUL byte (which no
  /// name holds): one text for all of them, as a batch keeps this for every page.
  std::string sources;
  int64_t newestSource = 0;  ///< the latest date of those files
  bool generated = false;    ///< a page that a list adds (in sitemaps only)

  /// The value of the meta-tag `name`; null when the page does not define it.
  const std::string* tag(const std::string& name) const;
};

/// Sorts `tags` by name, the way ListEntry keeps them.
void sortTags(std::vector<std::pair<std::string, std::string>>* tags);

/// True when the two entries list the same: the same path and meta-tags.
bool sameListing(const ListEntry& a, const ListEntry& b);

#endif  // VELMORA_LISTS_LIST_ENTRY_H_
