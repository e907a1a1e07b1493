/*
 * Looks up, sorts and compares a page's meta-tags; tag() searches by halves, so sortTags must have
 * put them in order first.
 */
#include "lists/list_entry.h"

#include <algorithm>

const std::string* ListEntry::tag(const std::string& name) const {
  auto found = std::lower_bound(tags.begin(), tags.end(), name,
                                [](const std::pair<std::string, std::string>& t,
                                   const std::string& n) { return t.first < n; });
  return found != tags.end() && found->first == name ? &found->second : nullptr;
}

void sortTags(std::vector<std::pair<std::string, std::string>>* tags) {
  std::sort(tags->begin(), tags->end(),
            [](const std::pair<std::string, std::string>& a,
               const std::pair<std::string, std::string>& b) { return a.first < b.first; });
}

bool sameListing(const ListEntry& a, const ListEntry& b) {
  // Neither sources nor newestSource counts here: files that changed without changing a meta-tag
  // leave the listing the same.
  return a.path == b.path && a.tags == b.tags && a.generated == b.generated;
}
