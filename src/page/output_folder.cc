/*
 * Checks for the folder first, notes its missing levels only for a caller that wants them, and
 * hands over that list only once making them succeeded.
 */
#include "page/output_folder.h"

#include "platform/folders.h"
#include "text/page_error.h"
#include "text/read_file.h"
#include "text/strings.h"

void makeFolderOf(FileSystem& fileSystem, const std::string& path, const char* what,
                  std::vector<std::string>* made) {
  std::string folder = directoryOf(path);
  if (folder.empty()) return;
  // Most folders are there already: one look, and nothing is made.
  FileStatus status;
  if (fileSystem.stat(folder, &status, nullptr) && status.kind == FileKind::Directory) return;
  std::vector<std::string> missing;
  if (made) {
    for (const std::string& level : folderLevels(folder, true)) {
      // The first missing level ends the looking, as nothing can exist below it: with only a
      // there, a/b/c gives a/b and a/b/c.
      if (missing.empty() && fileSystem.stat(level, &status, nullptr)) continue;
      missing.push_back(level);
    }
  }
  std::string failed, reason;
  if (!fileSystem.makeFolders(folder, &failed, &reason)) {
    throw PageError::fault("can not make folder " + displayPath(failed) + " for " + what + " " +
                           displayPath(path))
        .because(reasonLine(reason));
  }
  // Appended, so folders noted for earlier files stay.
  if (made) made->insert(made->end(), missing.begin(), missing.end());
}
