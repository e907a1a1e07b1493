// The one name a path comes to once its symbolic links, "." and ".." are resolved, and whether
// such a name lies inside a folder: what keeps a server's requests inside the folder it serves.
#ifndef VELMORA_PLATFORM_REAL_PATH_H_
#define VELMORA_PLATFORM_REAL_PATH_H_

#include <string>
#include <vector>

/// Stores in `resolved` the absolute, fully resolved name of the existing file or folder at
/// `path` (velmora's form); false when there is none.
bool realPath(const std::string& path, std::string* resolved);

/// True when `resolved` (from realPath) is the folder `folder` (from realPath) or lies in it.
bool isInsideFolder(const std::string& folder, const std::string& resolved);

/// True when `path` (velmora's form) names a file from a root rather than from the working
/// folder: a leading separator, and on Windows a drive ("C:\\", "C:").
bool isRootedPath(const std::string& path);

/// The names of the levels of `resolved` (from realPath) below the folder `folder` (from
/// realPath), in order, into `names`: empty for the folder itself; false when `resolved` does
/// not lie in it.
bool namesBelowFolder(const std::string& folder, const std::string& resolved,
                      std::vector<std::string>* names);

#endif  // VELMORA_PLATFORM_REAL_PATH_H_
