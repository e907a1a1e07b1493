// Two answers to what the output folder holds (SiteEntries, resolve_link.h): a list of its
// files, each folder above one of them taken to exist (for the batch's own pages, and tests),
// and the folder itself, asked through velmora's FileSystem.
#ifndef VELMORA_LINKS_SITE_ENTRIES_H_
#define VELMORA_LINKS_SITE_ENTRIES_H_

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "links/resolve_link.h"
#include "platform/file_system.h"

/// The files of a list, and the folders that hold them. Read only once made.
class KnownFiles : public SiteEntries {
 public:
  /// `files` relative to the output folder, '/' between names.
  explicit KnownFiles(const std::vector<std::string>& files);
  Kind kind(const std::string& path) const override;

 private:
  std::unordered_set<std::string> files_;
  std::unordered_set<std::string> folders_;
};

/// The entries of the folder `folder` on `fileSystem`, as its status calls find them.
class FolderEntries : public SiteEntries {
 public:
  FolderEntries(FileSystem& fileSystem, std::string folder)
      : fileSystem_(fileSystem), folder_(std::move(folder)) {}
  Kind kind(const std::string& path) const override;

 private:
  FileSystem& fileSystem_;
  std::string folder_;
};

/// The first answer of `first` that is not None, else that of `second`.
class EitherEntries : public SiteEntries {
 public:
  EitherEntries(const SiteEntries& first, const SiteEntries& second)
      : first_(first), second_(second) {}
  Kind kind(const std::string& path) const override;

 private:
  const SiteEntries& first_;
  const SiteEntries& second_;
};

#endif  // VELMORA_LINKS_SITE_ENTRIES_H_
