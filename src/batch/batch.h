// A whole site in one run: every line of a batch file is one page, made as a run of its own
// would make it, up to a number of pages at once in threads that share the files they read.
#ifndef VELMORA_BATCH_BATCH_H_
#define VELMORA_BATCH_BATCH_H_

#include <cstddef>
#include <functional>
#include <string>

#include "page/settings.h"
#include "platform/file_system.h"

class LineWorkers;
struct BatchPlan;

/// What follows the making of a batch's pages (a check of their links): given the plan, the
/// threads and the making's exit status, it returns the run's.
using AfterBatch = std::function<int(BatchPlan& plan, LineWorkers& workers, int status)>;

/// The batch file's text; "-" is standard input. False, with the reason, when it cannot be
/// read (a folder among others, also as standard input).
bool readBatchFile(FileSystem& fileSystem, const std::string& path, std::string* text,
                   std::string* reason);

/// The batch file `path` as messages name it.
std::string batchFileName(const std::string& path);

/// The pages made at once that `run` asks for: -j, or one a processor.
size_t batchJobs(const RunOptions& run);

/// Hires the threads that planning the batch of `text` uses, before it is split: a long batch
/// file is split by them, and a pattern line's folders are listed by them.
void hirePlanningThreads(const std::string& text, size_t jobs, LineWorkers& workers,
                         std::string* threadFailure);

/// Makes every page of the batch file `run.batchPath` with `common` as the options common to
/// every line, in `fileSystem`, then calls `after` (when given); returns the exit status (0 when
/// no page failed).
int runBatch(const RunOptions& run, const Settings& common, FileSystem& fileSystem,
             const AfterBatch& after = nullptr);

#endif  // VELMORA_BATCH_BATCH_H_
