#include "template/includes.h"

#include "driver/fatal_error.h"
#include "driver/settings.h"
#include "text/read_file.h"
#include "text/strings.h"

std::string includePath(const std::string& name) {
  if (!hasDirectorySeparator(settings.inputPath)) return name;
  return settings.inputDir + "\\" + name;
}

namespace {
const FileIdentity kUnknownIdentity{~0ull, ~0ull};
}  // namespace

void enterFile(IncludeChain* chain, const std::string& path) {
  FileIdentity identity;
  // An unknown identity (a missing file) can close no cycle; reading it reports the file.
  if (!identifyFile(convertedPath(path), &identity)) {
    identity = kUnknownIdentity;
  } else if (!chain->known.emplace(identity.device, identity.index).second) {
    fatalError("recursive inclusion of file %s in input HTML template",
               convertedPath(path).c_str());
  }
  chain->open.push_back(identity);
}

void leaveFile(IncludeChain* chain) {
  const FileIdentity& identity = chain->open.back();
  if (!(identity == kUnknownIdentity)) chain->known.erase({identity.device, identity.index});
  chain->open.pop_back();
}
