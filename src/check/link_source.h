// Where a link of a made page was written: the address as the page writes it looked for in the
// files the page was made from (template, includes, content files, menu file, a copied file),
// each place of the page given the written place whose surroundings agree with it best. Finding
// the place indexes every address of the page's sources, so a run finds it once for the links
// that agree in a cheaper sign: the places of the sources that write the same address (a link
// of an include used by many pages is at one place for all of them).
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

/// What tells where the link whose address begins at `offset` of `page` was written, short of
/// the place itself: every place of the page's sources (walked whole; texts the walk did not
/// read are read through `files`) that writes the address whole, each file by its path and the
/// tags that took it in, and which of the page's showings of the address it is. Links that
/// agree in it are placed alike; 0 when no source writes the address.
uint64_t writtenSign(FileReader& files, const PageSources& sources, std::string_view page,
                     size_t offset);

/// The places of the links of one page in its sources.
class LinkPlaces {
 public:
  /// For the page's `size` bytes at `page`, made from `sources` (the walk complete; texts it
  /// did not read are read through `files`). The texts must outlive it.
  LinkPlaces(FileReader& files, const PageSources& sources, const char* page, size_t size);

  /// The "  at" lines (with the source line and a caret) and "  from" lines of the link whose
  /// address begins at `offset` of the page; "" when no source holds it.
  std::string where(size_t offset);

 private:
  struct Written {
    size_t file;
    size_t at;
  };
  const std::vector<size_t>& placesOf(std::string_view address);
  std::string whereIn(size_t file, size_t at) const;

  const PageSources& sources_;
  std::string_view page_;
  std::vector<FileText> texts_;  ///< of each source file, as the walk or this class read it
  std::unordered_map<std::string_view, std::vector<Written>> written_;
  std::unordered_map<std::string_view, std::vector<size_t>> shown_;
  std::map<size_t, Written> placed_;  ///< the page's places given a written place so far
};

#endif  // VELMORA_CHECK_LINK_SOURCE_H_
