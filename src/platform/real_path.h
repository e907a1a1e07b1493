// The one name a path comes to once its symbolic links, "." and ".." are resolved, and whether
// such a name lies inside a folder: what keeps a server's requests inside the folder it serves.
#ifndef VELMORA_PLATFORM_REAL_PATH_H_
#define VELMORA_PLATFORM_REAL_PATH_H_

#include <string>

/// Stores in `resolved` the absolute, fully resolved name of the existing file or folder at
/// `path` (velmora's form); false when there is none.
bool realPath(const std::string& path, std::string* resolved);

/// True when `resolved` (from realPath) is the folder `folder` (from realPath) or lies in it.
bool isInsideFolder(const std::string& folder, const std::string& resolved);

#endif  // VELMORA_PLATFORM_REAL_PATH_H_
