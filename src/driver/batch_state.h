// What each page of a batch was made with last: a digest of its settings (the common options
// and its line's), by output, kept in the file .velmora-state in the folder the batch works in.
// A page whose digest differs from the one recorded is made again, however old its files are:
// a changed option, meta-tag or batch line never leaves a page stale. A page with no digest
// recorded (the first batch run, or a one-page run's page) is dated by its files alone.
#ifndef VELMORA_DRIVER_BATCH_STATE_H_
#define VELMORA_DRIVER_BATCH_STATE_H_

#include <map>
#include <string>

#include "driver/settings.h"
#include "platform/file_system.h"

/// The name of the file, in the working folder.
extern const char kBatchStateFile[];

/// The digests recorded, by output path (as the batch line names it, in the OS's form).
struct BatchState {
  std::map<std::string, std::string> digests;
  bool changed = false;  ///< a digest was added or changed since it was read
};

/// The digest of what the page's output is made with: every setting but those that only change
/// messages; `workFolder` (-C) too, as the dependency file names its paths from there.
std::string settingsDigest(const Settings& settings, const std::string& workFolder);

/// The state recorded in the working folder; empty when there is none or it cannot be read.
BatchState readBatchState(FileSystem& fileSystem);

/// True when a digest is recorded for `output` and differs from `digest`.
bool settingsChangedSince(const BatchState& state, const std::string& output,
                          const std::string& digest);

/// Records `digest` for `output` (a page made, or found up to date, with it).
void recordDigest(BatchState* state, const std::string& output, const std::string& digest);

/// Writes the state in place of the one recorded (atomically), when it changed; false with
/// `reason` when it cannot be written.
bool writeBatchState(FileSystem& fileSystem, const BatchState& state, std::string* reason);

#endif  // VELMORA_DRIVER_BATCH_STATE_H_
