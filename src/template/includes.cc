/*
 * Builds the paths of included files and keeps the chain of open ones, so that a cycle shows when
 * an identity is entered twice. Each successful enterFile needs one leaveFile, in reverse order; a
 * refused one needs none.
 */
#include "template/includes.h"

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
  if (known && !chain->identities.insert(status.identity).second) return false;
  chain->open.push_back(status.identity);
  chain->known.push_back(known);
  return true;
}

void leaveFile(IncludeChain* chain) {
  // An unknown file put no identity in the set.
  if (chain->known.back()) chain->identities.erase(chain->open.back());
  chain->open.pop_back();
  chain->known.pop_back();
}

PageError recursionError(const std::string& path) {
  return PageError::fault("recursive inclusion of file " + displayPath(path) +
                          " in input HTML template");
}
