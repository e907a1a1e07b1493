// Where a link of a made page was written: the address as the page writes it looked for in the
// files the page was made from (template, includes, content files, menu file, a copied file),
// each place of the page given the written place whose surroundings agree with it best. A page
// with a broken link is rare, so its sources are walked and read again only then, and indexed
// once for all of its broken links.
#ifndef VELMORA_CHECK_LINK_SOURCE_H_
#define VELMORA_CHECK_LINK_SOURCE_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "template/page_sources.h"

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
