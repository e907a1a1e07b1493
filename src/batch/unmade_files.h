// The files of a batch's pages whose sources are gone: each page, copy and dependency file that
// a pattern line of the batch found and made, that the record holds and that no line makes now,
// is removed when it is still what the batch wrote (else it stays, with a warning), and so are
// the folders the batch made that are empty then. Nothing is removed that the record does not
// say the batch made from one of its pattern lines as they are now, nor while a line of the batch
// cannot be read (a line in error may be the one that makes a file).
#ifndef VELMORA_BATCH_UNMADE_FILES_H_
#define VELMORA_BATCH_UNMADE_FILES_H_

#include "batch/batch_plan.h"

/// Removes the files of `plan`'s record that no line of it makes, saying so on standard error,
/// one line for each file and folder removed; the record forgets them.
void removeUnmadeFiles(BatchPlan& plan);

#endif  // VELMORA_BATCH_UNMADE_FILES_H_
