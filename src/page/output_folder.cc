#include "page/output_folder.h"

#include "text/page_error.h"
#include "text/read_file.h"
#include "text/strings.h"

void makeFolderOf(FileSystem& fileSystem, const std::string& path, const char* what) {
  std::string folder = directoryOf(path);
  if (folder.empty()) return;
  // Most folders are there already: one look, and nothing is made.
  FileStatus status;
  if (fileSystem.stat(folder, &status, nullptr) && status.kind == FileKind::Directory) return;
  std::string failed, reason;
  if (!fileSystem.makeFolders(folder, &failed, &reason)) {
    throw PageError::fault("can not make folder " + displayPath(failed) + " for " + what + " " +
                           displayPath(path))
        .because(reasonLine(reason));
  }
}
