// The sets of a batch's lists, each sorted once for all the pages that list it: the pages a
// pattern of output paths matches that the options if= and unless= let through, in the order of
// sort= and reverse, with what previous, next, translations and by= look up in them. The sets are
// made ready one by one (prepare), then read by many pages at once.
#ifndef VELMORA_LISTS_SET_BOOK_H_
#define VELMORA_LISTS_SET_BOOK_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lists/list_entry.h"
#include "lists/list_request.h"
#include "paths/page_patterns.h"

/// One set, sorted.
struct SortedSet {
  std::vector<uint32_t> order;  ///< the entries (by index), in the list's order
  size_t withKey = 0;           ///< the first `withKey` define the sort key; the rest come last
  /// Entry -> its place in `order` (kNotInSet for an entry it does not hold, and beyond its
  /// end for entries added after the set was made ready).
  std::vector<uint32_t> places;
  static constexpr uint32_t kNotInSet = static_cast<uint32_t>(-1);
  /// The place of `entry` in `order`; false when the set does not hold it.
  bool placeOf(uint32_t entry, uint32_t* place) const {
    if (entry >= places.size() || places[entry] == kNotInSet) return false;
    *place = places[entry];
    return true;
  }
  /// By the path below its first folder: the places of the pages there (translations).
  std::unordered_map<std::string, std::vector<uint32_t>> byRest;
  /// For each meta-tag of by=: each value (in byte order) and the places of the pages that
  /// have it, in the set's order.
  std::map<std::string, std::map<std::string, std::vector<uint32_t>>> byValue;
};

class SetBook {
 public:
  /// The sets of the pages `entries` (which outlive the book).
  explicit SetBook(std::vector<const ListEntry*> entries);
  explicit SetBook(const std::vector<ListEntry>& entries);

  /// Makes ready the set of `spec` and what its options look up; with `withAdded`, the pages
  /// that lists add are in it too (a sitemap's). One thread at a time.
  const SortedSet& prepare(const ListRequest& spec, bool withAdded);

  /// prepare for each of `specs` (with its `withAdded`), the sets that are new made side by
  /// side by `sideBySide` (null: one after the other).
  void prepareAll(const std::vector<std::pair<const ListRequest*, bool>>& specs,
                  const SideBySide* sideBySide);

  /// Adds a page that a list adds (in sitemaps only): the sets made ready before stay as they
  /// are.
  void addGenerated(const ListEntry* entry) { entries_.push_back(entry); }

  /// The set made ready for `spec`; null when it was not. Read by any number of threads.
  const SortedSet* find(const ListRequest& spec, bool withAdded) const;

  /// The entries, by the indexes the sets hold.
  const std::vector<const ListEntry*>& entries() const { return entries_; }

  /// The entry of the page (not one that a list adds) at the normal path `path`; false for none.
  bool entryAt(const std::string& path, uint32_t* entry) const;

 private:
  void index();
  SortedSet* slot(const ListRequest& spec, bool withAdded, bool* fresh);
  void fill(SortedSet& set, const ListRequest& spec, bool withAdded) const;
  void lookUps(SortedSet& set, const ListRequest& spec) const;

  std::vector<const ListEntry*> entries_;
  std::unordered_map<std::string, std::unique_ptr<SortedSet>> sets_;
  std::unordered_map<std::string_view, uint32_t> byPath_;
};

/// The path below the first folder of the normal path `path` ("" when it has none).
std::string pathBelowFirstFolder(const std::string& path);

#endif  // VELMORA_LISTS_SET_BOOK_H_
