// A whole site in one run: every line of a batch file is one page, made as a run of its own
// would make it, up to a number of pages at once in threads that share the files they read.
#ifndef VELMORA_DRIVER_BATCH_H_
#define VELMORA_DRIVER_BATCH_H_

#include "driver/settings.h"
#include "platform/file_system.h"

/// Makes every page of the batch file `run.batchPath` with `common` as the options common to
/// every line, in `fileSystem`; returns the exit status (0 when no page failed).
int runBatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem);

#endif  // VELMORA_DRIVER_BATCH_H_
