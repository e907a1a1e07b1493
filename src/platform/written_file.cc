// What the system's keys of written files share: the key of a folder, examined once.
#include "platform/written_file.h"

const std::string& folderKey(FileSystem& fileSystem, const std::string& folder,
                             const std::string& unknown, FolderKeys* folders) {
  auto known = folders->find(folder);
  if (known == folders->end()) {
    FileStatus status;
    std::string key =
        fileSystem.stat(folder, &status, nullptr)
            ? std::to_string(status.identity.device) + ":" + std::to_string(status.identity.index)
            : unknown;
    known = folders->emplace(folder, key).first;
  }
  return known->second;
}
