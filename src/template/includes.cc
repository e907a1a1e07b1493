/*
 * Builds the paths of included files, tracks which files a chain of nested includes has open, and
 * words the errors for a cycle or an unreadable file. Each enterFile that returns true needs one
 * leaveFile, innermost first, because both work at the back of the chain's parallel vectors. The
 * error path consults the file system to tell a file that does not exist from one that could not
 * be read for another reason.
 */
#include "template/includes.h"

#include <algorithm>

#include "template/near_names.h"
#include "text/strings.h"

std::string includePath(const std::string& inputPath, const std::string& inputDir,
                        const std::string& name) {
  if (!hasDirectorySeparator(inputPath)) return name;
  return inputDir + "\\" + name;
}

bool enterFile(FileReader& files, IncludeChain* chain, const std::string& path) {
  FileStatus status;
  // An unknown file (a missing one) can close no cycle; reading it reports the file.
  bool known = cachedFileStatus(files, path, &status);
  // The insert both tests and records: it fails when the identity is already open. Nothing has
  // been pushed by then, so a caller that gets false must not call leaveFile.
  if (known && !chain->identities.insert(status.identity).second) return false;
  // An unknown file is pushed too, so that leaveFile has an entry to pop for it.
  chain->open.push_back(status.identity);
  chain->known.push_back(known);
  return true;
}

void leaveFile(IncludeChain* chain) {
  // Only a known file put its identity in the set, so only a known one takes it out.
  if (chain->known.back()) chain->identities.erase(chain->open.back());
  chain->open.pop_back();
  chain->known.pop_back();
}

PageError recursionError(const std::string& path) {
  return PageError::fault("recursive inclusion of file " + displayPath(path) +
                          " in input HTML template");
}

namespace {

// The folder part of `path` (in velmora's form) with its last separator, and its last name.
void splitLastName(const std::string& path, std::string* folder, std::string* name) {
  std::string::size_type separator = path.find_last_of("/\\");
  *folder = separator == std::string::npos ? "" : path.substr(0, separator + 1);
  *name = separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

PageError includeReadError(FileReader& files, const std::string& path, const std::string& name,
                           PageError error) {
  FileStatus status;
  if (cachedFileStatus(files, path, &status) || writtenFileAt(files, path, nullptr)) return error;
  std::string converted = convertedPath(path);
  std::string folder, missing;
  splitLastName(converted, &folder, &missing);
  std::vector<FolderEntry> entries;
  std::string reason;
  std::string hint;
  switch (files.cache->fileSystem.listFolder(folder, &entries, &reason)) {
    case ListOutcome::Failed:
      return error;
    case ListOutcome::Missing:
      hint = hintLine("there is no folder " + displayPath(folder.substr(0, folder.size() - 1)));
      break;
    case ListOutcome::Listed: {
      std::vector<std::string> names;
      for (const FolderEntry& entry : entries) {
        // A name that is there, but cannot be examined (a link that leads nowhere), exists.
        if (entry.name == missing) return error;
        if (entry.kind == FileKind::Regular) names.push_back(entry.name);
      }
      std::sort(names.begin(), names.end());
      NearName nearest = nearestFileName(missing, names);
      if (nearest.index < names.size()) {
        std::string written, writtenName;
        // The hint keeps the folder as the tag writes it: for "parts/haeder.html" with header.html
        // nearest, it suggests "parts/header.html".
        splitLastName(name, &written, &writtenName);
        hint = hintLine("did you mean " + written + names[nearest.index] + "?");
      }
      break;
    }
  }
  return PageError::fault("included file " + displayPath(path) + " does not exist")
      .because(error.why + hint);
}
