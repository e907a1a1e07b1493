#include "lists/set_book.h"

#include <algorithm>

#include "lists/safe_names.h"
#include "lists/sort_keys.h"
#include "paths/wildcards.h"

namespace {

// The entries that the pattern matches.
std::vector<uint32_t> matching(const std::vector<ListEntry>& entries, const ListSpec& spec,
                               bool withAdded) {
  std::vector<uint32_t> found;
  PathPattern pattern;
  std::string error;
  if (!parsePattern(spec.pattern, {}, &pattern, &error)) return found;
  std::string base;
  for (char c : pattern.base) base += c == '\\' ? '/' : c;
  while (base.compare(0, 2, "./") == 0) base.erase(0, 2);
  PatternMatcher matcher(pattern);
  std::vector<std::string> captures;
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const ListEntry& entry = entries[i];
    if (entry.generated && !withAdded) continue;
    if (entry.path.compare(0, base.size(), base) != 0) continue;
    std::string rest = entry.path.substr(base.size());
    if (!matcher.matches(rest, {}, &captures)) continue;
    if (!spec.ifName.empty() && !entry.tag(spec.ifName)) continue;
    if (!spec.unlessName.empty() && entry.tag(spec.unlessName)) continue;
    found.push_back(i);
  }
  return found;
}

std::string fullKey(const ListSpec& spec, bool withAdded) {
  return (withAdded ? "+" : "-") + setKey(spec);
}

}  // namespace

SetBook::SetBook(const std::vector<ListEntry>& entries) : entries_(entries) {
  byPath_.reserve(entries.size());
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].generated) byPath_.emplace(entries[i].path, i);
  }
}

bool SetBook::entryAt(const std::string& path, uint32_t* entry) const {
  auto found = byPath_.find(path);
  if (found == byPath_.end()) return false;
  *entry = found->second;
  return true;
}

std::string pathBelowFirstFolder(const std::string& path) {
  std::string::size_type slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

const SortedSet& SetBook::prepare(const ListSpec& spec, bool withAdded) {
  std::unique_ptr<SortedSet>& slot = sets_[fullKey(spec, withAdded)];
  if (!slot) {
    slot.reset(new SortedSet);
    SortedSet& set = *slot;
    set.order = matching(entries_, spec, withAdded);
    const std::vector<ListEntry>& entries = entries_;
    if (spec.sortKey.empty()) {
      std::sort(set.order.begin(), set.order.end(),
                [&](uint32_t a, uint32_t b) { return entries[a].path < entries[b].path; });
      set.withKey = set.order.size();
    } else {
      std::vector<SortKey> keys(entries.size());
      for (uint32_t i : set.order) keys[i] = sortKeyOf(entries[i].tag(spec.sortKey));
      auto firstWithout = std::stable_partition(
          set.order.begin(), set.order.end(), [&](uint32_t i) { return keys[i].text != nullptr; });
      set.withKey = static_cast<size_t>(firstWithout - set.order.begin());
      bool reverse = spec.reverse;
      std::sort(set.order.begin(), firstWithout, [&](uint32_t a, uint32_t b) {
        int order = compareKeys(keys[a], keys[b]);
        if (order != 0) return reverse ? order > 0 : order < 0;
        return entries[a].path < entries[b].path;
      });
      std::sort(firstWithout, set.order.end(),
                [&](uint32_t a, uint32_t b) { return entries[a].path < entries[b].path; });
    }
    for (uint32_t k = 0; k < set.order.size(); ++k) set.places.emplace(set.order[k], k);
  }
  SortedSet& set = *slot;
  if (spec.translations && set.byRest.empty()) {
    for (uint32_t k = 0; k < set.order.size(); ++k) {
      std::string rest = pathBelowFirstFolder(entries_[set.order[k]].path);
      if (!rest.empty()) set.byRest[rest].push_back(k);
    }
  }
  if (!spec.by.empty() && !set.byValue.count(spec.by)) {
    std::map<std::string, std::vector<uint32_t>>& groups = set.byValue[spec.by];
    for (uint32_t k = 0; k < set.order.size(); ++k) {
      const std::string* value = entries_[set.order[k]].tag(spec.by);
      if (!value) continue;
      for (const std::string& one : splitValues(*value)) groups[one].push_back(k);
    }
  }
  return set;
}

const SortedSet* SetBook::find(const ListSpec& spec, bool withAdded) const {
  auto found = sets_.find(fullKey(spec, withAdded));
  return found == sets_.end() ? nullptr : found->second.get();
}
