// A MemoryFileSystem whose files may also be reached by other names, as Windows reaches a file
// by its short 8.3 name too: realPath gives the real, long name of every level, as the
// system's own does. Resolved names are the paths as kept ("site/page.html"); a rooted path
// ("/site/page.html") names the same files.
#ifndef VELMORA_SUPPORT_ALIAS_FILE_SYSTEM_H_
#define VELMORA_SUPPORT_ALIAS_FILE_SYSTEM_H_

#include <map>
#include <string>
#include <vector>

#include "support/memory_file_system.h"

class AliasFileSystem : public MemoryFileSystem {
 public:
  std::map<std::string, std::string> aliases;  ///< a name, and the real name it stands for

  bool realPath(const std::string& path, std::string* resolved) override {
    std::vector<std::string> names;
    std::string::size_type start = 0;
    while (start <= path.size()) {
      std::string::size_type end = path.find_first_of("/\\", start);
      if (end == std::string::npos) end = path.size();
      std::string name = path.substr(start, end - start);
      auto alias = aliases.find(name);
      if (alias != aliases.end()) name = alias->second;
      if (name == "..") {
        if (names.empty()) return false;
        names.pop_back();
      } else if (!name.empty() && name != ".") {
        names.push_back(name);
      }
      start = end + 1;
    }
    std::string real;
    for (const std::string& name : names) real += (real.empty() ? "" : "/") + name;
    FileStatus status;
    if (real.empty() || !stat(real, &status, nullptr)) return false;
    *resolved = real;
    return true;
  }
};

#endif  // VELMORA_SUPPORT_ALIAS_FILE_SYSTEM_H_
