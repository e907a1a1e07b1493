#include "batch/shared_texts.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr uint32_t kNoCounter = static_cast<uint32_t>(-1);

// The files that only one line names are read by its page alone, past the shared cache: they
// are neither added to it nor let go from it.
void keepUnsharedApart(TextUses& uses, const std::vector<size_t>& counts) {
  for (size_t k = 0; k < uses.counters.size(); ++k) {
    std::vector<uint32_t>& counters = uses.counters[k];
    size_t kept = 0;
    for (uint32_t counter : counters) {
      if (counts[counter] == 1) {
        uses.unshared[k].push_back(uses.files[counter]);
      } else {
        counters[kept++] = counter;
      }
    }
    counters.resize(kept);
  }
}

}  // namespace

TextUses countUses(const BatchPlan& plan, const std::vector<size_t>& order) {
  // (A file that an include tag names stays, as any page may include it.)
  TextUses uses;
  uses.counters.resize(order.size());
  uses.unshared.resize(order.size());
  std::unordered_map<FileIdentity, uint32_t, FileIdentityHash> counters;
  std::vector<size_t> counts;
  auto counterOf = [&](const FileIdentity& identity) {
    auto counter = counters.emplace(identity, static_cast<uint32_t>(counts.size())).first;
    if (counter->second == counts.size()) {
      counts.push_back(0);
      uses.files.push_back(identity);
    }
    return counter->second;
  };
  std::vector<uint32_t> commonCounters;
  for (const PlannedInput& read : plan.commonRead) {
    commonCounters.push_back(read.exists ? counterOf(read.identity) : kNoCounter);
  }
  for (size_t k = 0; k < order.size(); ++k) {
    const PlannedLine& line = plan.lines[order[k]];
    std::vector<uint32_t>& mine = uses.counters[k];
    // A file the line names twice is one use.
    auto use = [&](uint32_t counter) {
      if (std::find(mine.begin(), mine.end(), counter) != mine.end()) return;
      ++counts[counter];
      mine.push_back(counter);
    };
    for (size_t c = 0; c < commonCounters.size(); ++c) {
      if ((line.common >> c & 1) != 0 && commonCounters[c] != kNoCounter) use(commonCounters[c]);
    }
    for (const PlannedInput& read : line.read) {
      if (read.exists) use(counterOf(read.identity));
    }
  }
  uses.left.reset(new std::atomic<size_t>[counts.size()]);
  for (size_t i = 0; i < counts.size(); ++i) uses.left[i].store(counts[i]);
  keepUnsharedApart(uses, counts);
  return uses;
}

void releaseTexts(BatchPlan& plan, TextUses& uses, size_t k) {
  for (uint32_t counter : uses.counters[k]) {
    if (uses.left[counter].fetch_sub(1, std::memory_order_acq_rel) == 1) {
      forgetFileText(plan.shared->files, uses.files[counter]);
    }
  }
}
