// The settings record that earlier versions of velmora kept in the folder a batch works in,
// which is mostly the folder that gets published: a batch removes it, saying so, now that the
// record is kept beside the batch file.
#ifndef VELMORA_BATCH_EARLIER_RECORD_H_
#define VELMORA_BATCH_EARLIER_RECORD_H_

#include <string>

#include "platform/file_system.h"

/// Removes ".velmora-state" from the working folder when it is the record of an earlier
/// version (a regular file whose first line is that record's header; where the batch file lies
/// in that folder too, its own record will be written anew there); one line on standard error
/// says so. Anything else of that name is left as it is.
void removeEarlierRecord(FileSystem& fileSystem);

/// The first line of an earlier version's record.
extern const char kEarlierRecordHeader[];

#endif  // VELMORA_BATCH_EARLIER_RECORD_H_
