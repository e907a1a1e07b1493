#include "batch/shared_texts.h"

#include <algorithm>

namespace {

constexpr uint32_t kNoCounter = static_cast<uint32_t>(-1);

}  // namespace

TextUses countUses(const BatchPlan& plan, const std::vector<size_t>& order) {
  // (A file that an include tag names stays, as any page may include it.)
  TextUses uses;
  FlatTable<FileIdentity, uint32_t, FileIdentityHash> counterOfFile;
  std::vector<size_t> counts;
  auto counterOf = [&](const FileIdentity& identity) {
    std::pair<uint32_t, bool> at =
        counterOfFile.emplace(identity, static_cast<uint32_t>(counts.size()));
    if (at.second) {
      counts.push_back(0);
      uses.files.push_back(identity);
    }
    return counterOfFile.records()[at.first].value;
  };
  std::vector<uint32_t> commonCounters;
  for (const KnownFile& read : plan.commonRead) {
    commonCounters.push_back(read.exists ? counterOf(read.status.identity) : kNoCounter);
  }
  // The counters of every line first, with the files that only it names under that name.
  std::vector<uint32_t> named;
  std::vector<uint32_t> namedStart{0};
  uses.unsharedStart.push_back(0);
  for (size_t k = 0; k < order.size(); ++k) {
    const PlannedLine& line = plan.lines[order[k]];
    size_t mine = named.size();
    // A file the line names twice is one use.
    auto use = [&](uint32_t counter) {
      if (std::find(named.begin() + static_cast<std::ptrdiff_t>(mine), named.end(), counter) !=
          named.end()) {
        return;
      }
      ++counts[counter];
      named.push_back(counter);
    };
    for (size_t c = 0; c < commonCounters.size(); ++c) {
      if ((line.common >> c & 1) != 0 && commonCounters[c] != kNoCounter) use(commonCounters[c]);
    }
    for (const KnownFile& read : line.inputs) {
      if (!read.exists) continue;
      // A file no other line names (under that name) is read by this page alone, and never
      // kept: it needs no count.
      if (!read.shared) {
        uses.unshared.push_back(read.status.identity);
        continue;
      }
      use(counterOf(read.status.identity));
    }
    namedStart.push_back(static_cast<uint32_t>(named.size()));
    uses.unsharedStart.push_back(static_cast<uint32_t>(uses.unshared.size()));
  }
  // Then the files that one line alone names after all are read by it past the shared cache:
  // they are neither added to it nor let go from it.
  std::vector<uint32_t> unsharedStart{0};
  std::vector<FileIdentity> unshared;
  uses.counterStart.push_back(0);
  for (size_t k = 0; k < order.size(); ++k) {
    for (uint32_t i = uses.unsharedStart[k]; i < uses.unsharedStart[k + 1]; ++i) {
      unshared.push_back(uses.unshared[i]);
    }
    for (uint32_t i = namedStart[k]; i < namedStart[k + 1]; ++i) {
      if (counts[named[i]] == 1) {
        unshared.push_back(uses.files[named[i]]);
      } else {
        uses.counters.push_back(named[i]);
      }
    }
    unsharedStart.push_back(static_cast<uint32_t>(unshared.size()));
    uses.counterStart.push_back(static_cast<uint32_t>(uses.counters.size()));
  }
  uses.unshared = std::move(unshared);
  uses.unsharedStart = std::move(unsharedStart);
  uses.left.reset(new std::atomic<size_t>[counts.size()]);
  for (size_t i = 0; i < counts.size(); ++i) uses.left[i].store(counts[i]);
  return uses;
}

void releaseTexts(BatchPlan& plan, TextUses& uses, size_t k) {
  for (uint32_t i = uses.counterStart[k]; i < uses.counterStart[k + 1]; ++i) {
    uint32_t counter = uses.counters[i];
    if (uses.left[counter].fetch_sub(1, std::memory_order_acq_rel) == 1) {
      forgetFileText(plan.shared->files, uses.files[counter]);
    }
  }
}
