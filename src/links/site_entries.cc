/*
 * Answers what an output folder holds from a list of files, from the disk, or from two such
 * sources in turn. The list's folders are worked out once, in the constructor, while the disk is
 * asked anew at each call.
 */
#include "links/site_entries.h"

KnownFiles::KnownFiles(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    files_.insert(file);
    // "a/b/c.html" adds "a" and "a/b"; a file without a slash adds no folder.
    for (size_t slash = file.find('/'); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
      folders_.insert(file.substr(0, slash));
    }
  }
}

SiteEntries::Kind KnownFiles::kind(const std::string& path) const {
  if (files_.count(path)) return Kind::File;
  if (folders_.count(path)) return Kind::Folder;
  return Kind::None;
}

SiteEntries::Kind FolderEntries::kind(const std::string& path) const {
  // The names hold no separator of either system (resolution refuses those), so the path
  // names the same entry on both.
  std::string full = folder_;
  for (char c : path) full.push_back(c == '/' ? '\\' : c);
  // An empty folder_ gets no separator, so the path stays relative.
  if (!folder_.empty()) full.insert(folder_.size(), "\\");
  FileStatus status;
  if (!fileSystem_.stat(full, &status, nullptr)) return Kind::None;
  if (status.kind == FileKind::Regular) return Kind::File;
  if (status.kind == FileKind::Directory) return Kind::Folder;
  return Kind::None;
}

SiteEntries::Kind EitherEntries::kind(const std::string& path) const {
  Kind kind = first_.kind(path);
  return kind != Kind::None ? kind : second_.kind(path);
}
