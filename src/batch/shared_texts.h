// When a batch lets go of a text: the texts of the files that the lines to be made name on
// their command lines are counted before any page is made, counted down as pages are done, and
// let go once no page still to be made names them; a file that one page alone names is read for
// that page, past the shared cache.
#ifndef VELMORA_BATCH_SHARED_TEXTS_H_
#define VELMORA_BATCH_SHARED_TEXTS_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "batch/batch_plan.h"

/// The uses of the files that the lines of one making name.
struct TextUses {
  /// For each line to be made (by its place k in the making): the counters of the inputs it
  /// names that exist, each once, `counters[counterStart[k]]` up to `counterStart[k + 1]`; and
  /// its inputs that no other line to be made names, the same way in `unshared`.
  std::vector<uint32_t> counterStart;
  std::vector<uint32_t> counters;
  std::vector<uint32_t> unsharedStart;
  std::vector<FileIdentity> unshared;
  /// For each counter: the pages still to be made that name its file, and the file.
  std::unique_ptr<std::atomic<size_t>[]> left;
  std::vector<FileIdentity> files;
};

/// Counts the uses of every file that the lines `order` of `plan` name, before any of them is
/// made.
TextUses countUses(const BatchPlan& plan, const std::vector<size_t>& order);

/// Calls `visit` with each file that the k-th line to be made alone names.
template <typename Visit>
void forEachUnshared(const TextUses& uses, size_t k, Visit visit) {
  for (uint32_t i = uses.unsharedStart[k]; i < uses.unsharedStart[k + 1]; ++i) {
    visit(uses.unshared[i]);
  }
}

/// The page of the k-th line to be made is done: the texts that no page still to be made names
/// are let go. The page that counts a file's last use lets it go, without a lock.
void releaseTexts(BatchPlan& plan, TextUses& uses, size_t k);

#endif  // VELMORA_BATCH_SHARED_TEXTS_H_
