#include "check/link_watch.h"

#include <algorithm>

#include "check/link_check.h"

uint32_t LinkWatch::nameOf(const std::string& name) {
  auto found = numbers_.find(name);
  if (found != numbers_.end()) return found->second;
  uint32_t number = static_cast<uint32_t>(names_.size());
  names_.push_back(name);
  numbers_.emplace(name, number);
  return number;
}

size_t LinkWatch::links() const {
  size_t count = 0;
  for (const auto& page : targets_) count += page.second.size();
  return count;
}

LinksChecked LinkWatch::check(BatchPlan& plan, const std::vector<size_t>& made, bool all,
                              LineWorkers* workers) {
  // What the batch makes now, and what changed since the last round: the pages made, and the
  // pages and copies no longer made.
  std::set<uint32_t> madeNow;
  std::vector<std::string> sitePaths(plan.lines.size());
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    const PlannedLine& line = plan.lines[i];
    if (line.scanned && line.refusal.empty() && line.writesOutput &&
        sitePathOf(std::string(line.written[0].path), plan.workAbsolute, &sitePaths[i])) {
      madeNow.insert(nameOf(sitePaths[i]));
    }
  }
  std::set<uint32_t> changed;
  for (size_t i : made) {
    if (!sitePaths[i].empty()) changed.insert(nameOf(sitePaths[i]));
  }
  for (uint32_t name : madeBefore_) {
    if (!madeNow.count(name)) {
      changed.insert(name);
      targets_.erase(name);
    }
  }
  madeBefore_ = std::move(madeNow);
  std::vector<size_t> checkable = checkedLines(plan);
  std::vector<size_t> lines;
  for (size_t i : checkable) {
    if (all || sitePaths[i].empty()) {
      lines.push_back(i);
      continue;
    }
    uint32_t page = nameOf(sitePaths[i]);
    bool again = changed.count(page) != 0;
    auto known = targets_.find(page);
    if (!again && known == targets_.end()) again = true;  // never checked yet
    if (!again) {
      for (uint32_t target : known->second) {
        if (changed.count(target)) {
          again = true;
          break;
        }
      }
    }
    if (again) lines.push_back(i);
  }
  if (all) targets_.clear();
  LinksChecked checked = checkBatchLinks(plan, lines, workers, false);
  for (size_t k = 0; k < checked.sitePaths.size(); ++k) {
    std::vector<uint32_t> numbers;
    numbers.reserve(checked.targets[k].size());
    for (const std::string& target : checked.targets[k]) numbers.push_back(nameOf(target));
    std::sort(numbers.begin(), numbers.end());
    targets_[nameOf(checked.sitePaths[k])] = std::move(numbers);
  }
  checked.targets.clear();
  return checked;
}
