// Where included files are found, the guard against a file that includes itself, and what the
// error for one that cannot be read says. The renderer and the walk over a page's sources
// resolve include names and follow include chains this way.
#ifndef VELMORA_TEMPLATE_INCLUDES_H_
#define VELMORA_TEMPLATE_INCLUDES_H_

#include <set>
#include <string>
#include <vector>

#include "text/read_file.h"

/// The text that begins an include tag.
inline constexpr char kIncludeTag[] = "@[Include:";

/// The path of an included file: the template's folder `inputDir`, a backslash and the name,
/// or the bare name when the template path `inputPath` has no folder part.
std::string includePath(const std::string& inputPath, const std::string& inputDir,
                        const std::string& name);

/// The files open on one chain of nested includes, outermost first.
struct IncludeChain {
  std::vector<FileIdentity> open;
  std::vector<bool> known;            ///< whether each file in `open` exists
  std::set<FileIdentity> identities;  ///< the existing files in `open`, for quick lookup
};

/// Records that `path` is now open on `chain`; false, recording nothing, when it already is (a
/// cycle). A path that names no existing file is recorded as nothing.
bool enterFile(FileReader& files, IncludeChain* chain, const std::string& path);

/// Forgets the innermost file entered on `chain`.
void leaveFile(IncludeChain* chain);

/// The error for a cycle that `path` closes.
PageError recursionError(const std::string& path);

/// The error for the included file at `path`, named `name` in its tag, that could not be read
/// (`error` says why): for a file that does not exist, that it does not, with the nearest name
/// of a file in its folder as a hint where one is near; for any other, `error` itself.
PageError includeReadError(FileReader& files, const std::string& path, const std::string& name,
                           PageError error);

#endif  // VELMORA_TEMPLATE_INCLUDES_H_
