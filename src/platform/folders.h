// Folders as the operating system keeps them: a folder's entries with their kinds, a folder made
// with all its missing levels, and the working folder. Paths come in velmora's form (backslash
// or slash separators); every failure comes back with the system's reason.
#ifndef VELMORA_PLATFORM_FOLDERS_H_
#define VELMORA_PLATFORM_FOLDERS_H_

#include <string>
#include <vector>

#include "platform/file_system.h"

/// Lists the folder `path` ("" is the working folder) into `entries`, in no particular order,
/// without "." and ".." and without velmora's own temporary files and folders. The kinds come
/// from the listing itself where the system gives them there; only links (and entries of file
/// systems that give no kind) are examined one by one. `reason` is set when it is not Listed.
ListOutcome listFolder(const std::string& path, std::vector<FolderEntry>* entries,
                       std::string* reason);

/// True for a name that velmora gives to its temporary pages (".PAGE~velmora.tmp",
/// ".PAGE~velmora-2.tmp", ".PAGE~1234.0badcafe.tmp") and to its folder of them (".velmora-tmp").
bool isOwnTemporaryName(const std::string& name);

/// The folders that make up `path`, outermost first, each as a prefix of `path` without its
/// final separator: "a\b/c" gives "a", "a\b", "a\b/c". Roots are no level of their own: a
/// leading separator, and with `driveRoots` a drive ("C:", "C:\") or a share ("\\host\share").
std::vector<std::string> folderLevels(const std::string& path, bool driveRoots);

/// Makes the folder `path` and every missing folder above it; true when `path` is a folder
/// afterwards (also when it was one already, or another process made it meanwhile). On failure
/// `failedPath` is the level that could not be made (as given, a prefix of `path`) and `reason`
/// says why: the system's message, or that a file (or something else) is in the way.
bool makeFolders(const std::string& path, std::string* failedPath, std::string* reason);

/// Makes `path` the working folder of the process; false with `reason` when it cannot.
bool changeWorkingFolder(const std::string& path, std::string* reason);

/// The working folder, as an absolute path; false with `reason` when it cannot be told.
bool workingFolder(std::string* path, std::string* reason);

#endif  // VELMORA_PLATFORM_FOLDERS_H_
