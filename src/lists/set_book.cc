/*
 * Builds sorted sets of page entries and keeps them by request, so that equal requests share one.
 * A request first finds or creates its slot; a new set is then matched and sorted; last come the
 * look-ups its options need, which refer to places in the sorted order and so must follow the
 * sort. A set's order holds indexes into the book's entries, while its look-ups hold places in
 * that order: the two must not be mixed. Preparing changes the sets and must be over before
 * threads read them.
 */
#include "lists/set_book.h"

#include <algorithm>

#include "lists/safe_names.h"
#include "lists/sort_keys.h"
#include "paths/wildcards.h"

namespace {

// The entries that the pattern matches.
std::vector<uint32_t> matching(const std::vector<const ListEntry*>& entries,
                               const ListRequest& spec, bool withAdded) {
  std::vector<uint32_t> found;
  PathPattern pattern;
  std::string error;
  // A pattern that does not parse gives an empty set.
  if (!parsePattern(spec.pattern, {}, &pattern, &error)) return found;
  std::string base;
  // Brings the base to the form of the normal paths it is compared with: ".\blog\" becomes
  // "blog/".
  for (char c : pattern.base) base += c == '\\' ? '/' : c;
  while (base.compare(0, 2, "./") == 0) base.erase(0, 2);
  PatternMatcher matcher(pattern);
  std::vector<std::string> captures;
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const ListEntry& entry = *entries[i];
    if (entry.generated && !withAdded) continue;
    // The base is a literal prefix; the matcher gets only what follows it, "a.html" of
    // "blog/a.html".
    if (entry.path.compare(0, base.size(), base) != 0) continue;
    std::string rest = entry.path.substr(base.size());
    if (!matcher.matches(rest, {}, &captures)) continue;
    if (!spec.ifName.empty() && !entry.tag(spec.ifName)) continue;
    if (!spec.unlessName.empty() && entry.tag(spec.unlessName)) continue;
    found.push_back(i);
  }
  return found;
}

// The sign keeps a set with the generated pages apart from the one without them, though the
// request is the same.
std::string fullKey(const ListRequest& spec, bool withAdded) {
  return (withAdded ? "+" : "-") + setKey(spec);
}

}  // namespace

SetBook::SetBook(std::vector<const ListEntry*> entries) : entries_(std::move(entries)) { index(); }

SetBook::SetBook(const std::vector<ListEntry>& entries) {
  entries_.reserve(entries.size());
  for (const ListEntry& entry : entries) entries_.push_back(&entry);
  index();
}

// The keys are views into the entries' own paths, so those must stay alive and unchanged. Of two
// entries with one path, the first is kept.
void SetBook::index() {
  byPath_.reserve(entries_.size());
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i]->generated) byPath_.emplace(entries_[i]->path, i);
  }
}

bool SetBook::entryAt(const std::string& path, uint32_t* entry) const {
  auto found = byPath_.find(path);
  if (found == byPath_.end()) return false;
  *entry = found->second;
  return true;
}

// "en/a/b.html" gives "a/b.html".
std::string pathBelowFirstFolder(const std::string& path) {
  std::string::size_type slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

// The sets are held by pointer, so their addresses stay when the map grows; the references that
// prepare hands out and the jobs of prepareAll rely on that.
SortedSet* SetBook::slot(const ListRequest& spec, bool withAdded, bool* fresh) {
  std::unique_ptr<SortedSet>& slot = sets_[fullKey(spec, withAdded)];
  *fresh = !slot;
  if (!slot) slot.reset(new SortedSet);
  return slot.get();
}

void SetBook::fill(SortedSet& set, const ListRequest& spec, bool withAdded) const {
  set.order = matching(entries_, spec, withAdded);
  const std::vector<const ListEntry*>& entries = entries_;
  if (spec.sortKey.empty()) {
    std::sort(set.order.begin(), set.order.end(),
              [&](uint32_t a, uint32_t b) { return entries[a]->path < entries[b]->path; });
    set.withKey = set.order.size();
  } else {
    // Indexed by entry, not by place, so that the comparisons below can use the entry numbers
    // while the order is shuffled.
    std::vector<SortKey> keys(entries.size());
    for (uint32_t i : set.order) keys[i] = sortKeyOf(entries[i]->tag(spec.sortKey));
    // Pages without the key go to the end before sorting, because compareKeys reads the text of
    // both keys.
    auto firstWithout = std::stable_partition(set.order.begin(), set.order.end(),
                                              [&](uint32_t i) { return keys[i].text != nullptr; });
    set.withKey = static_cast<size_t>(firstWithout - set.order.begin());
    bool reverse = spec.reverse;
    std::sort(set.order.begin(), firstWithout, [&](uint32_t a, uint32_t b) {
      int order = compareKeys(keys[a], keys[b]);
      // Reversing turns only the keys round: pages with equal keys stay in rising path order.
      if (order != 0) return reverse ? order > 0 : order < 0;
      return entries[a]->path < entries[b]->path;
    });
    std::sort(firstWithout, set.order.end(),
              [&](uint32_t a, uint32_t b) { return entries[a]->path < entries[b]->path; });
  }
  // The inverse of `order`: {5, 2} gives places[5] = 0 and places[2] = 1. Entries added later lie
  // beyond its end, which placeOf checks.
  set.places.assign(entries.size(), SortedSet::kNotInSet);
  for (uint32_t k = 0; k < set.order.size(); ++k) set.places[set.order[k]] = k;
}

// Requests that share a set may want different look-ups, so each is built when first asked for and
// then kept.
void SetBook::lookUps(SortedSet& set, const ListRequest& spec) const {
  if (spec.translations && set.byRest.empty()) {
    for (uint32_t k = 0; k < set.order.size(); ++k) {
      std::string rest = pathBelowFirstFolder(entries_[set.order[k]]->path);
      if (!rest.empty()) set.byRest[rest].push_back(k);
    }
  }
  if (!spec.by.empty() && !set.byValue.count(spec.by)) {
    // Creates the group map even when no page has the tag, which marks this tag as done.
    std::map<std::string, std::vector<uint32_t>>& groups = set.byValue[spec.by];
    for (uint32_t k = 0; k < set.order.size(); ++k) {
      const std::string* value = entries_[set.order[k]]->tag(spec.by);
      if (!value) continue;
      // A page with "a, b" goes into both groups. `k` rises, so each group keeps the set's order.
      for (const std::string& one : splitValues(*value)) groups[one].push_back(k);
    }
  }
}

const SortedSet& SetBook::prepare(const ListRequest& spec, bool withAdded) {
  bool fresh;
  SortedSet* set = slot(spec, withAdded, &fresh);
  if (fresh) fill(*set, spec, withAdded);
  lookUps(*set, spec);
  return *set;
}

// Works in two phases: all slots are created here on one thread, then each job changes only its
// own set. The map itself is not touched while jobs run side by side.
void SetBook::prepareAll(const std::vector<std::pair<const ListRequest*, bool>>& specs,
                         const SideBySide* sideBySide) {
  // The sets that are new, each with every spec of it: each is made by one job.
  std::vector<SortedSet*> sets;
  std::vector<std::vector<const ListRequest*>> of;
  std::vector<bool> withAdded;
  std::unordered_map<SortedSet*, size_t> job;
  for (const auto& spec : specs) {
    bool fresh;
    SortedSet* set = slot(*spec.first, spec.second, &fresh);
    auto found = job.find(set);
    if (found == job.end()) {
      found = job.emplace(set, sets.size()).first;
      sets.push_back(set);
      of.emplace_back();
      withAdded.push_back(spec.second);
      if (!fresh) of.back().push_back(nullptr);  // made before: its order stays
    }
    of[found->second].push_back(spec.first);
  }
  auto make = [&](size_t k) {
    // A leading null marks a set made before: it is not filled again, but still gets its missing
    // look-ups.
    bool fresh = of[k].empty() || of[k][0] != nullptr;
    if (fresh) fill(*sets[k], *of[k][0], withAdded[k]);
    for (const ListRequest* spec : of[k]) {
      if (spec) lookUps(*sets[k], *spec);
    }
  };
  if (sideBySide) {
    (*sideBySide)(sets.size(), make);
  } else {
    for (size_t k = 0; k < sets.size(); ++k) make(k);
  }
}

// Looks up without operator[], so that reading never adds a slot.
const SortedSet* SetBook::find(const ListRequest& spec, bool withAdded) const {
  auto found = sets_.find(fullKey(spec, withAdded));
  return found == sets_.end() ? nullptr : found->second.get();
}
