// Where a link of a made page was written: the address as the page writes it looked for in the
// files the page was made from (template, includes, content files, menu file, a copied file),
// each place of the page given the written place whose surroundings agree with it best; and a
// sign of what that place is made of, so that a run (or the next) places the links of one sign
// once: a link of an include used by many pages is at one place for all of them.
#ifndef VELMORA_CHECK_LINK_SOURCE_H_
#define VELMORA_CHECK_LINK_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "template/page_sources.h"

/// The places of the links of one page in its sources. The first addresses asked about are each
/// looked for alone; once many are asked, every address of the sources is indexed in one walk.
class LinkPlaces {
 public:
  /// For the page's `size` bytes at `page`, made from `sources` (the walk complete; texts it
  /// did not read are read through `files`). The texts must outlive it.
  LinkPlaces(FileReader& files, const PageSources& sources, const char* page, size_t size);

  /// The "  at" lines (with the source line and a caret) and "  from" lines of the link whose
  /// address begins at `offset` of the page; "" when no source holds it.
  std::string where(size_t offset);

  /// What `where(offset)` is made of, short of its lines: the address, every place of the
  /// sources that writes it whole (each file by its path and status, with the tags that took it
  /// in), and which of them is the link's, as the surroundings of the page's showings of the
  /// address rank them. Links of one sign have one place, in any page of any run whose sources
  /// are as they were; 0 when no source writes the address.
  uint64_t sign(size_t offset);

 private:
  struct Written {
    size_t file;
    size_t at;
  };
  /// One address: where the sources write it, where the page shows it (each up to a bound).
  struct Address {
    std::vector<Written> written;
    std::vector<size_t> shown;
  };
  struct Pair {
    size_t score, shown, written;
  };
  std::string_view addressAt(size_t offset) const;
  /// Where `address` is written and shown; looked for alone, or in the index once many were.
  const Address& find(std::string_view address);
  void index();
  /// The places that show the address of `offset` (it among them) and their pairs with its
  /// written places, the best agreements first.
  void pairsOf(std::string_view address, const Address& found, size_t offset,
               std::vector<size_t>* shown, std::vector<Pair>* pairs) const;
  std::string whereIn(size_t file, size_t at) const;

  const PageSources& sources_;
  std::string_view page_;
  std::vector<FileText> texts_;  ///< of each source file, as the walk or this class read it
  std::unordered_map<std::string_view, Address> addresses_;  ///< those asked, or all once indexed
  bool indexed_ = false;
  std::map<size_t, Written> placed_;  ///< the page's places given a written place so far
};

#endif  // VELMORA_CHECK_LINK_SOURCE_H_
