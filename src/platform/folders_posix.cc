// POSIX implementation of the folder layer: readdir with the kinds it gives, mkdir level by
// level, chdir and getcwd.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/system_error.h"

namespace {

FileKind kindOfMode(mode_t mode) {
  return S_ISREG(mode) ? FileKind::Regular : S_ISDIR(mode) ? FileKind::Directory : FileKind::Other;
}

// Fills the kind of `entry` from the file it names, for a link or an entry without a kind.
void examineEntry(int folder, FolderEntry* entry) {
  struct stat st;
  if (fstatat(folder, entry->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    entry->kind = FileKind::Other;
    return;
  }
  entry->link = S_ISLNK(st.st_mode);
  if (entry->link && fstatat(folder, entry->name.c_str(), &st, 0) != 0) {
    entry->kind = FileKind::Other;  // a link that leads nowhere
    return;
  }
  entry->kind = kindOfMode(st.st_mode);
}

// What a path that is not a folder (as far as the system says) is: a regular file, or other.
std::string inTheWay(const std::string& native) {
  struct stat st;
  if (stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return "a file is in the way";
  return "it is not a folder";
}

bool isFolder(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ListOutcome listFolder(const std::string& path, std::vector<FolderEntry>* entries,
                       std::string* reason) {
  entries->clear();
  std::string native = path.empty() ? "." : nativePath(path);
  DIR* folder = opendir(native.c_str());
  if (!folder) {
    int code = errno;
    *reason = errorNumberText(code);
    return code == ENOENT || code == ENOTDIR ? ListOutcome::Missing : ListOutcome::Failed;
  }
  int fd = dirfd(folder);
  while (true) {
    errno = 0;
    struct dirent* found = readdir(folder);
    if (!found) break;
    const char* name = found->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    FolderEntry entry;
    entry.name = name;
    if (isOwnTemporaryName(entry.name)) continue;
    switch (found->d_type) {
      case DT_REG:
        entry.kind = FileKind::Regular;
        break;
      case DT_DIR:
        entry.kind = FileKind::Directory;
        break;
      case DT_LNK:
      case DT_UNKNOWN:
        examineEntry(fd, &entry);
        break;
      default:
        entry.kind = FileKind::Other;
        break;
    }
    entries->push_back(std::move(entry));
  }
  int code = errno;
  closedir(folder);
  if (code != 0) {
    *reason = errorNumberText(code);
    return ListOutcome::Failed;
  }
  return ListOutcome::Listed;
}

bool makeFolders(const std::string& path, std::string* failedPath, std::string* reason) {
  // Most calls find the folder there already: one status says so.
  if (isFolder(nativePath(path))) return true;
  for (const std::string& level : folderLevels(path, false)) {
    std::string native = nativePath(level);
    if (mkdir(native.c_str(), 0777) == 0) continue;
    int code = errno;
    // It may be there already (a read-only or busy folder also refuses with its own reason), or
    // another process or thread made it just now.
    if (isFolder(native)) continue;
    *failedPath = level;
    *reason = code == EEXIST || code == ENOTDIR ? inTheWay(native) : errorNumberText(code);
    return false;
  }
  return true;
}

bool changeWorkingFolder(const std::string& path, std::string* reason) {
  if (path.empty()) {
    *reason = errorNumberText(ENOENT);
    return false;
  }
  if (chdir(nativePath(path).c_str()) == 0) return true;
  *reason = errorNumberText(errno);
  return false;
}

bool workingFolder(std::string* path, std::string* reason) {
  std::string buffer(256, '\0');
  while (!getcwd(&buffer[0], buffer.size())) {
    if (errno != ERANGE) {
      *reason = errorNumberText(errno);
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  *path = buffer;
  return true;
}
