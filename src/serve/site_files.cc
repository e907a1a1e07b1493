#include "serve/site_files.h"

#include <vector>

#include "platform/file_system.h"
#include "platform/real_path.h"

namespace {

// Resolves `path`; true when it exists inside `folder` and no level of its real name below the
// folder is hidden, with its status in `status`.
bool resolveInside(const ServedFolder& folder, const std::string& path, std::string* resolved,
                   FileStatus* status) {
  std::vector<std::string> names;
  if (!folder.fileSystem->realPath(path, resolved) ||
      !namesBelowFolder(folder.resolved, *resolved, &names)) {
    return false;
  }
  for (const std::string& name : names) {
    if (isHiddenName(name)) return false;
  }
  return folder.fileSystem->stat(*resolved, status, nullptr);
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += '/';
    joined += name;
  }
  return joined;
}

// The names of `path` (from the folder) with "." and ".." taken away; false when ".." leaves
// the folder.
bool namesOfRelative(const std::string& path, std::vector<std::string>* names) {
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    if (name == "..") {
      if (names->empty()) return false;
      names->pop_back();
    } else if (!name.empty() && name != ".") {
      names->push_back(name);
    }
    start = end + 1;
  }
  return true;
}

// The names below `folder` of the file at `path` as the file system resolves it; of a file
// not (or no longer) there, its folder's names and its own.
bool namesOfReal(const ServedFolder& folder, const std::string& path,
                 std::vector<std::string>* names) {
  std::string resolved;
  if (folder.fileSystem->realPath(path, &resolved)) {
    return namesBelowFolder(folder.resolved, resolved, names);
  }
  std::string::size_type slash = path.find_last_of("/\\");
  if (slash == std::string::npos || slash + 1 == path.size()) return false;
  std::string name = path.substr(slash + 1);
  if (name == "." || name == "..") return false;
  if (!folder.fileSystem->realPath(path.substr(0, slash == 0 ? 1 : slash), &resolved) ||
      !namesBelowFolder(folder.resolved, resolved, names)) {
    return false;
  }
  names->push_back(name);
  return true;
}

}  // namespace

bool openServedFolder(FileSystem& fileSystem, const std::string& path, ServedFolder* folder,
                      std::string* err) {
  FileStatus status;
  std::string reason;
  if (!fileSystem.stat(path, &status, &reason)) {
    *err = "cannot serve " + shownPath(path) + ": " + reason;
    return false;
  }
  if (status.kind != FileKind::Directory) {
    *err = "cannot serve " + shownPath(path) + ": not a folder";
    return false;
  }
  if (!fileSystem.realPath(path, &folder->resolved)) {
    *err = "cannot serve " + shownPath(path) + ": its full name cannot be found";
    return false;
  }
  folder->fileSystem = &fileSystem;
  folder->path = path;
  return true;
}

FileLookup findServedFile(const ServedFolder& folder, const RequestPath& request,
                          ServedFile* file) {
  // The segments hold no separator of either system (request_path.cc refuses them), so each is
  // one name here.
  std::string path = folder.path;
  for (const std::string& segment : request.segments) path += "\\" + segment;
  std::string resolved;
  FileStatus status;
  if (!resolveInside(folder, path, &resolved, &status)) return FileLookup::NotFound;
  if (status.kind == FileKind::Directory) {
    // Without the final slash a browser would take the page's relative links from the parent
    // folder. The served folder itself has no segments and goes straight to its index.html.
    if (!request.folder && !request.segments.empty()) return FileLookup::AddSlash;
    // This replaces the folder's status, so the kind test below judges index.html itself.
    if (!resolveInside(folder, path + "\\index.html", &resolved, &status)) {
      return FileLookup::NotFound;
    }
  } else if (request.folder) {
    return FileLookup::NotFound;  // "page.html/" names no folder
  }
  if (status.kind != FileKind::Regular) return FileLookup::NotFound;
  file->path = resolved;
  file->name = servedName(request);
  file->size = status.size;
  return FileLookup::Found;
}

bool servedPathOf(const ServedFolder& folder, const std::string& output, std::string* path) {
  std::vector<std::string> names;
  const bool rooted = isRootedPath(output);
  // A path from the folder names what it spells, as a request for it would.
  if (!rooted && namesOfRelative(output, &names)) {
    *path = joinNames(names);
    return !path->empty();
  }
  // A rooted path, or one that leaves the folder by its name: where the file really is.
  names.clear();
  if (!namesOfReal(folder, rooted ? output : folder.path + "\\" + output, &names)) return false;
  *path = joinNames(names);
  return !path->empty();
}
