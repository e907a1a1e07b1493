// The link check of a watch's rounds: after each round, the pages it made and the pages whose
// links lead to a page it made, or to one that is no longer made, are checked again. Between
// rounds it keeps, for each page, the files its links lead to, each name kept once for all pages
// (10,000 pages of 30 links each to 10,000 names: about 1.2 MB of numbers beside the names).
#ifndef VELMORA_CHECK_LINK_WATCH_H_
#define VELMORA_CHECK_LINK_WATCH_H_

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/batch_links.h"

class LinkWatch {
 public:
  /// Checks the pages of the lines `made` (by index in `plan`, the lines the round made) and
  /// the pages that link to what changed; `all` for a round that made every line.
  LinksChecked check(BatchPlan& plan, const std::vector<size_t>& made, bool all,
                     LineWorkers* workers);

  /// The numbers the index holds, for the figures of its size.
  size_t links() const;

 private:
  uint32_t nameOf(const std::string& name);

  std::vector<std::string> names_;  ///< the site's files by number
  std::unordered_map<std::string, uint32_t> numbers_;
  /// For each page checked (by its number): the numbers of the files it links to, sorted.
  std::unordered_map<uint32_t, std::vector<uint32_t>> targets_;
  std::set<uint32_t> madeBefore_;  ///< the pages and copies of the batch at the last round
};

#endif  // VELMORA_CHECK_LINK_WATCH_H_
