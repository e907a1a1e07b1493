// Paths for a run that works in another folder (-C DIR): a path as velmora sees it from DIR,
// turned into the same path as seen from the folder velmora was started in, for the files that
// the starting folder's tools read (dependency files for a Makefile there).
#ifndef VELMORA_PATHS_REBASE_PATH_H_
#define VELMORA_PATHS_REBASE_PATH_H_

#include <string>

/// True for a path that names the same file from every folder: one that begins with a
/// separator, a drive ("C:\", and "C:" too, which is not relative to the working folder) or a
/// share ("\\host\share").
bool isAbsolutePath(const std::string& path);

/// The path `path`, as seen from the folder `dir`, as seen from the starting folder. `dir` is
/// relative to the starting folder or absolute; `start` is the starting folder's absolute path,
/// needed only when `dir` is absolute (it gives a relative result when both lie on one root).
/// An absolute `path` and an empty one come back as they are. Otherwise the result is `dir`
/// and `path` joined, with "." and empty names dropped and each ".." taken together with the
/// name before it, as the shell's cd takes them (through a link to a folder, "NAME\.." is the
/// folder that holds the link). Names are joined by the first separator of `path`, else of
/// `dir`, else a backslash; "." stands for the starting folder itself.
std::string rebasePath(const std::string& path, const std::string& dir, const std::string& start);

#endif  // VELMORA_PATHS_REBASE_PATH_H_
