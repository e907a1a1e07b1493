// POSIX keys of written files: a name is compared byte for byte, as POSIX file systems do.
#include <string>

#include "platform/written_file.h"

std::string writtenFileKey(FileSystem& fileSystem, const std::string& path, FolderKeys* folders) {
  // The file a write replaces: through links, with slashes.
  std::string target = fileSystem.examineWriteTarget(path).path;
  std::string::size_type slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folderKey(fileSystem, folder, "path:" + folder, folders) + "/" + name;
}
