// What each page of a batch was made with last: a digest of its settings (the common options
// and its line's), by output, kept in the file .velmora-state in the folder the batch works in.
// A page whose digest differs from the one recorded is made again, however old its files are:
// a changed option, meta-tag or batch line never leaves a page stale. A page with no digest
// recorded (the first batch run, or a one-page run's page) is dated by its files alone.
// A run appends the records it changed, so that runs at once in one folder keep each other's;
// a file grown mostly of superseded records is rewritten whole.
#ifndef VELMORA_BATCH_BATCH_STATE_H_
#define VELMORA_BATCH_BATCH_STATE_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "batch/digest_table.h"
#include "page/settings.h"
#include "platform/file_system.h"

/// The name of the file, in the working folder.
extern const char kBatchStateFile[];

/// The digests recorded, by output path (as the batch line names it, in the OS's form), and
/// what the run adds to them. Read-only use (settingsChangedSince) is safe from many threads.
struct BatchState {
  DigestTable digests;            ///< the last record of each output
  std::string appended;           ///< the record lines added since reading, to be appended
  size_t appendedLines = 0;       ///< how many lines `appended` holds
  size_t lines = 0;               ///< the lines the file held when read, superseded ones too
  bool cutShort = false;          ///< its last line had no line feed (a run killed while writing)
  std::unique_ptr<char[]> text;   ///< the file as read: the names that `digests` views
  std::deque<std::string> added;  ///< the names of outputs recorded since
};

/// The digest of what the page's output is made with: every setting but those that only change
/// messages; `workFolder` (-C) too, as the dependency file names its paths from there.
uint64_t settingsDigest(const Settings& settings, const std::string& workFolder);

/// The state recorded in the working folder; empty when there is none or it cannot be read.
BatchState readBatchState(FileSystem& fileSystem);

/// True when a digest is recorded for `output` and differs from `digest`.
bool settingsChangedSince(const BatchState& state, const std::string& output, uint64_t digest);

/// Records `digest` for `output` (a page made, or found up to date, with it).
void recordDigest(BatchState* state, const std::string& output, uint64_t digest);

/// Adds the records made since reading to the file (appended, or the whole file rewritten
/// atomically when most of its lines are superseded); false with `reason` when it cannot.
bool writeBatchState(FileSystem& fileSystem, const BatchState& state, std::string* reason);

#endif  // VELMORA_BATCH_BATCH_STATE_H_
