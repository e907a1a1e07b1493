/*
 * Chooses from a sorted set what one list tag shows, and condenses a page's resolved lists into a
 * digest. resolveList finds the set in the book; resolveListIn then goes by the page's role and
 * the options: the values page gets values, a value's page its group, and other pages a neighbour,
 * translations or a slice. A place is an index into set->order, which itself holds indexes into
 * book.entries(). The result keeps pointers to those entries, so they must outlive it.
 */
#include "lists/page_lists.h"

#include <algorithm>

#include "lists/sort_keys.h"
#include "text/digest.h"

namespace {

// Limits the paths kept in withoutKeyNamed; withoutKey still counts the rest.
const size_t kNamedWithoutKey = 5;

// The digest of what a page's lists show, field by field: made anew for every page of a batch
// that lists pages, so eight bytes at a time (WordDigest carries each field's length).
struct ListDigest {
  WordDigest words;
  uint64_t hash = 0;
  void add(const std::string& field) {
    words.add(field.data(), field.size());
    hash = words.hash;
  }
  void add(const char* field) { add(std::string(field)); }
  // A count goes in ahead of each run of items, so that an item moving from one run to the next
  // changes the digest.
  void addCount(size_t n) {
    words.add(static_cast<uint64_t>(n));
    hash = words.hash;
  }
};

// The values of a by= list for the page that lists them, in the order of `spec`: by value, or
// with sort=count by how many pages have each.
std::vector<ListedValue> valuesOf(const SortedSet& set, const ListRequest& spec,
                                  const ValuePages& pages) {
  std::vector<ListedValue> values;
  auto groups = set.byValue.find(spec.by);
  if (groups == set.byValue.end()) return values;
  for (const auto& group : groups->second) {
    ListedValue value;
    value.value = group.first;
    value.count = group.second.size();
    auto page = pages.find(group.first);
    // The path stays empty for a value that has no entry in `pages`.
    if (page != pages.end()) value.path = page->second;
    values.push_back(std::move(value));
  }
  bool byCount = spec.sortKey == "count";
  bool reverse = spec.reverse;
  std::stable_sort(values.begin(), values.end(), [&](const ListedValue& a, const ListedValue& b) {
    if (byCount && a.count != b.count) return reverse ? a.count > b.count : a.count < b.count;
    // Equal counts fall back to the value, ascending even with reverse. With a:2, b:3, c:2,
    // "sort=count reverse" gives b, a, c.
    if (byCount) return a.value < b.value;
    // A sort key other than "count" has no effect on values: they go by their text.
    return reverse ? a.value > b.value : a.value < b.value;
  });
  if (spec.first && values.size() > spec.first) values.resize(spec.first);
  return values;
}

// Keeps the places [from, from + count) of `places`.
void keepSlice(std::vector<uint32_t>* places, size_t from, size_t count) {
  // Covers a part past the end, and keeps the erase below within the vector. Of 7 places, from 5
  // with count 5 leaves the last 2.
  if (from >= places->size()) {
    places->clear();
    return;
  }
  places->erase(places->begin(), places->begin() + static_cast<std::ptrdiff_t>(from));
  if (places->size() > count) places->resize(count);
}

}  // namespace

std::string listKey(ListKind kind, const std::string& argument) {
  // The letter keeps a List and a Feed with the same argument apart in PageLists::lists.
  char prefix = kind == ListKind::List ? 'L' : kind == ListKind::Feed ? 'F' : 'S';
  return prefix + argument;
}

const std::vector<std::string>& feedNames() {
  static const std::vector<std::string> names{"author", "date", "summary", "title", "updated"};
  return names;
}

ResolvedList resolveList(const SetBook& book, const ListRequest& spec, ListKind kind,
                         const std::string& pagePath, const PageRole& role,
                         const ValuePages& values) {
  return resolveListIn(book, book.find(spec, kind == ListKind::Sitemap), spec, kind, pagePath, role,
                       values);
}

ResolvedList resolveListIn(const SetBook& book, const SortedSet* set, const ListRequest& spec,
                           ListKind kind, const std::string& pagePath, const PageRole& role,
                           const ValuePages& values) {
  ResolvedList list;
  list.kind = kind;
  list.spec = spec;
  // Without a set the list is empty but still carries its kind and request.
  if (!set) return list;
  const std::vector<const ListEntry*>& entries = book.entries();
  // On the values page the sort key orders values, not pages, so pages without it are not reported
  // there.
  if (!spec.sortKey.empty() && !(role.valuesPage && !spec.by.empty())) {
    // The set's order holds the pages that define the sort key first, withKey of them, then the
    // rest. With 12 pages and withKey 9, places 9 to 11 are the ones reported.
    list.withoutKey = set->order.size() - set->withKey;
    for (size_t k = set->withKey;
         k < set->order.size() && list.withoutKeyNamed.size() < kNamedWithoutKey; ++k) {
      list.withoutKeyNamed.push_back(entries[set->order[k]]->path);
    }
  }
  if (!spec.by.empty() && role.valuesPage) {
    list.ofValues = true;
    list.values = valuesOf(*set, spec, values);
    return list;
  }
  std::vector<uint32_t> places;
  if (!spec.by.empty()) {
    // A value's page lists the pages that have its value; any other page, those of every value.
    auto groups = set->byValue.find(spec.by);
    if (role.value && groups != set->byValue.end()) {
      auto group = groups->second.find(*role.value);
      if (group != groups->second.end()) places = group->second;
    }
  } else {
    uint32_t own = 0;
    bool listed = false;
    if (spec.near != ListRequest::Near::None || spec.others) {
      uint32_t entry;
      // entryAt must succeed before placeOf reads `entry`. `listed` stays false for a page outside
      // the book or the set, and it then has no neighbours.
      listed = book.entryAt(pagePath, &entry) && set->placeOf(entry, &own);
    }
    if (spec.near == ListRequest::Near::Previous) {
      // `own` is unsigned, so the first place must be kept from the subtraction, which would wrap.
      if (listed && own > 0) places.push_back(own - 1);
    } else if (spec.near == ListRequest::Near::Next) {
      if (listed && own + 1 < set->order.size()) places.push_back(own + 1);
    } else if (spec.translations) {
      auto same = set->byRest.find(pathBelowFirstFolder(pagePath));
      std::string folder = pagePath.substr(0, pagePath.find('/'));
      if (same != set->byRest.end() && pagePath.find('/') != std::string::npos) {
        for (uint32_t place : same->second) {
          const std::string& path = entries[set->order[place]]->path;
          // The slash is part of the comparison so that the folder "en" does not also shut out
          // "en-gb/".
          if (path.compare(0, folder.size() + 1, folder + "/") != 0) places.push_back(place);
        }
      }
    } else if (!spec.others || !listed) {
      // Most lists: a slice of the set, taken as it is.
      size_t end = set->order.size();
      if (spec.first) end = std::min(end, spec.first);
      // Parts count from 1; a part of 0 would wrap. With 25 pages, first=12 and per=5, part 3 runs
      // from 10 to min(12, 15) = 12 and shows two pages.
      size_t from = spec.per ? (role.part - 1) * spec.per : 0;
      if (spec.per) end = std::min(end, from + spec.per);
      for (size_t k = from; k < end; ++k) list.pages.push_back(entries[set->order[k]]);
      return list;
    } else {
      places.resize(set->order.size());
      for (uint32_t k = 0; k < places.size(); ++k) places[k] = k;
      // The page itself goes before `first` is applied, so first=3 shows three other pages when
      // the set has them.
      places.erase(places.begin() + own);
    }
  }
  // The order matters: `first` shortens the whole list, and `per` then cuts parts from what is
  // left.
  if (spec.first) keepSlice(&places, 0, spec.first);
  if (spec.per) keepSlice(&places, (role.part - 1) * spec.per, spec.per);
  list.pages.reserve(places.size());
  for (uint32_t place : places) list.pages.push_back(entries[set->order[place]]);
  return list;
}

uint64_t listsDigest(const PageLists& lists, const std::vector<std::string>& names,
                     const std::vector<std::string>& menuTitles) {
  ListDigest digest;
  digest.add(lists.path);
  digest.add(lists.error);
  digest.addCount(lists.lists.size());
  // The map runs in key order, and each key holds the tag's argument, so a changed option changes
  // the digest even when the pages stay the same.
  for (const auto& entry : lists.lists) {
    const ResolvedList& list = entry.second;
    digest.add(entry.first);
    digest.add(list.error);
    digest.addCount(list.ofValues ? list.values.size() : list.pages.size());
    for (const ListedValue& value : list.values) {
      digest.add(value.value);
      digest.addCount(value.count);
      digest.add(value.path);
    }
    static const std::vector<std::string> kSitemapNames{"date", "updated"};
    // Feeds and sitemaps read meta-tags of their own, beyond the page's `names`; a plain list adds
    // none. A tag that feeds or sitemaps start to read must be added to these names, or a change
    // in it will not make the page again.
    const std::vector<std::string>* own = list.kind == ListKind::Feed      ? &feedNames()
                                          : list.kind == ListKind::Sitemap ? &kSitemapNames
                                                                           : nullptr;
    for (const ListEntry* page : list.pages) {
      digest.add(page->path);
      for (const std::vector<std::string>* which : {&names, own}) {
        if (!which) continue;
        for (const std::string& name : *which) {
          const std::string* value = page->tag(name);
          // The 1 or 0 tells a meta-tag defined as empty from one that is not defined.
          digest.addCount(value ? 1 : 0);
          if (value) digest.add(*value);
        }
      }
    }
  }
  digest.addCount(lists.given.size());
  for (const auto& tag : lists.given) {
    digest.add(tag.first);
    digest.add(tag.second);
  }
  digest.addCount(menuTitles.size());
  for (const std::string& title : menuTitles) digest.add(title);
  return digest.hash;
}
