// Whether two paths name one file to be written: the key of the file that a write to a path
// replaces, as this system tells such files apart (the identity of the folder that holds it,
// and its name as the system compares names), links followed as a write follows them.
#ifndef VELMORA_PLATFORM_WRITTEN_FILE_H_
#define VELMORA_PLATFORM_WRITTEN_FILE_H_

#include <map>
#include <string>

#include "platform/file_system.h"

/// The keys of the folders examined so far, by the path that named them.
using FolderKeys = std::map<std::string, std::string>;

/// The key of the file that writing `path` in `fileSystem` replaces: two paths get one key
/// exactly when writing either replaces the same file. A folder that cannot be examined is
/// known by its path. `folders` spares examining a folder twice.
std::string writtenFileKey(FileSystem& fileSystem, const std::string& path, FolderKeys* folders);

/// The key of the folder `folder`, for the system's own writtenFileKey: its identity, or
/// `unknown` when it cannot be examined; each folder is examined once.
const std::string& folderKey(FileSystem& fileSystem, const std::string& folder,
                             const std::string& unknown, FolderKeys* folders);

#endif  // VELMORA_PLATFORM_WRITTEN_FILE_H_
