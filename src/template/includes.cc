#include "template/includes.h"

#include <algorithm>

#include "driver/fatal_error.h"
#include "driver/settings.h"
#include "text/read_file.h"
#include "text/strings.h"

std::string includePath(const std::string& name) {
  if (!hasDirectorySeparator(settings.inputPath)) return name;
  return settings.inputDir + "\\" + name;
}

void enterFile(IncludeChain* chain, const std::string& path) {
  FileIdentity identity;
  // An unknown identity (a missing file) can close no cycle; reading it reports the file.
  if (!identifyFile(convertedPath(path), &identity)) identity = FileIdentity{~0ull, ~0ull};
  else if (std::find(chain->open.begin(), chain->open.end(), identity) != chain->open.end()) {
    fatalError("recursive inclusion of file %s in input HTML template", convertedPath(path).c_str());
  }
  chain->open.push_back(identity);
}

void leaveFile(IncludeChain* chain) { chain->open.pop_back(); }
