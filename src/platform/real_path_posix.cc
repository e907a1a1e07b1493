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

bool namesBelowFolder(const std::string& folder, const std::string& resolved,
                      std::vector<std::string>* names) {
  names->clear();
  if (!isInsideFolder(folder, resolved)) return false;
  std::string::size_type start = folder.size();
  while (start < resolved.size()) {
    std::string::size_type end = resolved.find('/', start);
    if (end == std::string::npos) end = resolved.size();
    if (end > start) names->push_back(resolved.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

bool isRootedPath(const std::string& path) {
  // A backslash is velmora's separator, which the POSIX layer maps to '/'.
  return !path.empty() && (path[0] == '/' || path[0] == '\\');
}
