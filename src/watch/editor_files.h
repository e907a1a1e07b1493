// The names of files that editors, and velmora itself, make for a moment while they write (swap
// files, backups, lock files, temporary pages): a change to one of them is no change to what a
// page is made from.
#ifndef VELMORA_WATCH_EDITOR_FILES_H_
#define VELMORA_WATCH_EDITOR_FILES_H_

#include <string>

/// True when the last component of `path` is such a name: a file that is there only while a
/// file is being written.
bool isMomentaryFileName(const std::string& path);

#endif  // VELMORA_WATCH_EDITOR_FILES_H_
