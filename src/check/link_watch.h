// The link check of a watch's rounds: after each round, the pages it made, the pages whose links
// lead to a page that came or went, and the pages whose fragments name a page it made again are
// checked again. Between rounds it keeps, for each page, the files its links lead to (each name
// kept once for all pages, about 1.2 MB of numbers for 10,000 pages of 30 links each) and, for
// each file, the pages that link to it, so that a round finds those pages without a walk of all.
#ifndef VELMORA_CHECK_LINK_WATCH_H_
#define VELMORA_CHECK_LINK_WATCH_H_

#include <cstdint>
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
  /// Finds each line's page again, and marks in `changed` the pages that came or went.
  void findPages(const BatchPlan& plan, std::vector<char>* changed);

  std::vector<std::string> names_;  ///< the site's files by number
  std::unordered_map<std::string, uint32_t> numbers_;
  /// What the links of a page checked lead to (numbers of names, sorted), and of those the
  /// files its fragments name.
  struct PageLinks {
    bool checked = false;
    std::vector<uint32_t> targets, named;
  };
  std::vector<PageLinks> pages_;  ///< by name
  /// By name: the pages that linked to it when they were checked (some may no longer, and one
  /// may be there more than once: each is looked up in pages_ when it counts).
  std::vector<std::vector<uint32_t>> linkedFrom_;
  std::vector<char> madeBefore_;  ///< by name: a page or copy of the batch at the last round
  /// The lines of the plan of the last round, by their ids, and the page of each (kNoPage for
  /// none): while the plan keeps its lines, their pages are as they were.
  const BatchPlan* plan_ = nullptr;
  std::vector<uint64_t> lineIds_;
  std::vector<uint32_t> pageOf_;
};

#endif  // VELMORA_CHECK_LINK_WATCH_H_
