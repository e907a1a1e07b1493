#include "serve/site_files.h"

#include "platform/file_system.h"
#include "platform/real_path.h"

namespace {

// Resolves `path`; true when it exists inside `folder`, with its status in `status`.
bool resolveInside(const ServedFolder& folder, const std::string& path, std::string* resolved,
                   FileStatus* status) {
  return folder.fileSystem->realPath(path, resolved) &&
         isInsideFolder(folder.resolved, *resolved) &&
         folder.fileSystem->stat(*resolved, status, nullptr);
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
    if (!request.folder && !request.segments.empty()) return FileLookup::AddSlash;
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
