// POSIX implementation of resolved names: realpath(3), and '/' as the one separator.
#include <errno.h>
#include <stdlib.h>

#include "platform/file_system.h"
#include "platform/real_path.h"

bool realPath(const std::string& path, std::string* resolved) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  char* full = realpath(nativePath(path).c_str(), nullptr);
  if (!full) return false;
  *resolved = full;
  free(full);
  return true;
}

bool isInsideFolder(const std::string& folder, const std::string& resolved) {
  if (resolved.compare(0, folder.size(), folder) != 0) return false;
  if (resolved.size() == folder.size()) return true;
  // A backslash is an ordinary character in a POSIX name: only '/' separates.
  return folder.back() == '/' || resolved[folder.size()] == '/';
}
