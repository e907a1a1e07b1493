/*
 * Decides after each round of a watch which pages need their links checked, hands those lines to
 * checkBatchLinks, and keeps the result for the next round. Site paths become numbers that index
 * several parallel tables. findPages ties the plan's lines to these numbers, so it must have run
 * for the current lines before check reads pageOf_. linkedFrom_ leads from a file to the pages
 * that may link to it, and the sorted lists kept for each page settle whether they still do.
 */
#include "check/link_watch.h"

#include <algorithm>
#include <chrono>

#include "check/link_check.h"

namespace {

const uint32_t kNoPage = UINT32_MAX;

}  // namespace

// A new name gets an entry in each parallel table at once, so its number is a valid index in all
// of them.
uint32_t LinkWatch::nameOf(const std::string& name) {
  auto found = numbers_.find(name);
  if (found != numbers_.end()) return found->second;
  uint32_t number = static_cast<uint32_t>(names_.size());
  names_.push_back(name);
  numbers_.emplace(name, number);
  pages_.emplace_back();
  linkedFrom_.emplace_back();
  madeBefore_.push_back(0);
  return number;
}

size_t LinkWatch::links() const {
  size_t count = 0;
  for (const PageLinks& page : pages_) count += page.targets.size();
  return count;
}

void LinkWatch::findPages(const BatchPlan& plan, std::vector<char>* changed) {
  plan_ = &plan;
  lineIds_.resize(plan.lines.size());
  pageOf_.assign(plan.lines.size(), kNoPage);
  std::string sitePath;
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    const PlannedLine& line = plan.lines[i];
    lineIds_[i] = line.id;
    // A line that fails one of these tests keeps kNoPage and takes no part in the comparison with
    // the last round.
    if (line.scanned && line.refusal.empty() && line.writesOutput &&
        sitePathOf(std::string(line.written[0].path), plan.workAbsolute, &sitePath)) {
      pageOf_[i] = nameOf(sitePath);
    }
  }
  // Sized after the naming above, so it covers new names too. Those have 0 in madeBefore_, and a
  // page made for the first time therefore counts as changed.
  std::vector<char> madeNow(names_.size(), 0);
  for (uint32_t page : pageOf_) {
    if (page != kNoPage) madeNow[page] = 1;
  }
  changed->assign(names_.size(), 0);
  for (uint32_t name = 0; name < names_.size(); ++name) {
    if (madeNow[name] == madeBefore_[name]) continue;
    (*changed)[name] = 1;
    // This also resets `checked`, so the page is checked anew if it comes back. Its old entries in
    // linkedFrom_ no longer match, as its lists are empty.
    if (!madeNow[name]) pages_[name] = PageLinks();
  }
  madeBefore_ = std::move(madeNow);
}

LinksChecked LinkWatch::check(BatchPlan& plan, const std::vector<size_t>& made, bool all,
                              LineWorkers* workers) {
  auto began = std::chrono::steady_clock::now();
  // The pages of the lines, found again when the plan's lines are not those of the last round;
  // the pages and copies that came or went since then.
  std::vector<char> cameOrWent;
  // The same plan object may hold other lines by now, so the count and the ids are compared too.
  // If all agree, cameOrWent stays empty and its loop below does nothing.
  bool sameLines = !all && plan_ == &plan && lineIds_.size() == plan.lines.size();
  for (size_t i = 0; sameLines && i < plan.lines.size(); ++i) {
    sameLines = lineIds_[i] == plan.lines[i].id;
  }
  if (!sameLines) findPages(plan, &cameOrWent);
  if (all) {
    for (PageLinks& page : pages_) page = PageLinks();
    for (std::vector<uint32_t>& pages : linkedFrom_) pages.clear();
  }

  // The pages to check again: those made now, those never checked, those whose links lead to
  // a file that came or went, and those whose fragments name a page made now.
  std::vector<char> again(names_.size(), 0);
  auto linkedFrom = [&](uint32_t target, bool named) {
    // Entries stay here when a page drops a link, so each is confirmed in the page's current list.
    // If page 3 once linked to 7 and no longer does, linkedFrom_[7] still holds 3, but the search
    // fails and 3 is not marked.
    for (uint32_t page : linkedFrom_[target]) {
      const std::vector<uint32_t>& links = named ? pages_[page].named : pages_[page].targets;
      if (std::binary_search(links.begin(), links.end(), target)) again[page] = 1;
    }
  };
  for (uint32_t name = 0; name < cameOrWent.size(); ++name) {
    if (cameOrWent[name]) linkedFrom(name, false);
  }
  for (size_t i : made) {
    if (pageOf_[i] == kNoPage) continue;
    again[pageOf_[i]] = 1;
    linkedFrom(pageOf_[i], true);
  }
  std::vector<size_t> lines;
  for (size_t i : checkedLines(plan)) {
    uint32_t page = pageOf_[i];
    if (page == kNoPage || again[page] || !pages_[page].checked) lines.push_back(i);
  }

  LinkCheckOptions options;
  options.pageWarnings = true;
  LinksChecked checked = checkBatchLinks(plan, lines, workers, options);
  auto numbered = [&](const std::vector<std::string>& paths) {
    std::vector<uint32_t> numbers;
    numbers.reserve(paths.size());
    for (const std::string& path : paths) numbers.push_back(nameOf(path));
    // Sorted for the binary searches, and each file once: 7, 2, 7 becomes 2, 7.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
  };
  for (size_t k = 0; k < checked.examined.size(); ++k) {
    uint32_t page = pageOf_[checked.examined[k]];
    if (page == kNoPage) continue;
    PageLinks now;
    now.checked = true;
    // Numbering can add names and grow pages_, so both lists are built before a reference into
    // pages_ is taken below.
    now.targets = numbered(checked.targets[k]);
    now.named = numbered(checked.fragmentTargets[k]);
    // The page is told to the files it links to now and did not before.
    const std::vector<uint32_t>& before = pages_[page].targets;
    for (uint32_t target : now.targets) {
      if (!std::binary_search(before.begin(), before.end(), target)) {
        linkedFrom_[target].push_back(page);
      }
    }
    pages_[page] = std::move(now);
  }
  checked.targets.clear();
  checked.fragmentTargets.clear();
  if (plan.common.verbose) tellCheckTime(checked.pages, checked.examined.size(), began);
  return checked;
}
