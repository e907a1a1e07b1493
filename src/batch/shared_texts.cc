#include "batch/shared_texts.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr size_t kNoCounter = static_cast<size_t>(-1);

// The files that only one line names are read by its page alone, past the shared cache: they
// are neither added to it nor let go from it.
void keepUnsharedApart(BatchPlan& plan, const std::vector<size_t>& counts) {
  for (PlannedLine& line : plan.lines) {
    size_t kept = 0;
    for (size_t counter : line.uses) {
      if (counts[counter] == 1) {
        line.unshared.push_back(plan.useFiles[counter]);
      } else {
        line.uses[kept++] = counter;
      }
    }
    line.uses.resize(kept);
  }
}

}  // namespace

void countUses(BatchPlan& plan, const std::vector<char>* selected) {
  // (A file that an include tag names stays, as any page may include it.)
  std::unordered_map<FileIdentity, size_t, FileIdentityHash> counters;
  std::vector<size_t> counts;
  plan.useFiles.clear();
  auto counterOf = [&](const FileIdentity& identity) {
    auto counter = counters.emplace(identity, counts.size()).first;
    if (counter->second == counts.size()) {
      counts.push_back(0);
      plan.useFiles.push_back(identity);
    }
    return counter->second;
  };
  std::vector<size_t> commonCounters;
  for (const PlannedInput& read : plan.commonRead) {
    commonCounters.push_back(read.exists ? counterOf(read.identity) : kNoCounter);
  }
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    PlannedLine& line = plan.lines[i];
    line.uses.clear();
    line.unshared.clear();
    if (selected && !(*selected)[i]) continue;
    // A file the line names twice is one use.
    auto use = [&](size_t counter) {
      if (std::find(line.uses.begin(), line.uses.end(), counter) != line.uses.end()) return;
      ++counts[counter];
      line.uses.push_back(counter);
    };
    for (size_t k = 0; k < commonCounters.size(); ++k) {
      if ((line.common >> k & 1) != 0 && commonCounters[k] != kNoCounter) use(commonCounters[k]);
    }
    for (const PlannedInput& read : line.read) {
      if (read.exists) use(counterOf(read.identity));
    }
  }
  plan.uses.reset(new std::atomic<size_t>[counts.size()]);
  for (size_t i = 0; i < counts.size(); ++i) plan.uses[i].store(counts[i]);
  keepUnsharedApart(plan, counts);
}

void releaseTexts(BatchPlan& plan, const PlannedLine& line) {
  for (size_t counter : line.uses) {
    if (plan.uses[counter].fetch_sub(1, std::memory_order_acq_rel) == 1) {
      forgetFileText(plan.shared->files, plan.useFiles[counter]);
    }
  }
}
