/*
 * Keeps, in both directions, which line ids read which files, and which folders those files lie
 * in. list() replaces an id's sources, linesOf() turns a changed path into the ids it touches, and
 * forget() drops an id. The maps by path and the key lists by id mirror each other, so an edit to
 * one side needs the same edit to the other. version_ rises when a file enters or leaves the
 * index, which tells a caller that an earlier files() result is out of date.
 */
#include "watch/source_index.h"

#include "platform/file_watch.h"

namespace {

// The folder part of a path in velmora's form ("." for none).
std::string folderOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // The root's own slash is kept: "/page.txt" gives "/", not an empty string.
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

void SourceIndex::forget(uint64_t id) {
  auto files = fileKeys_.find(id);
  if (files != fileKeys_.end()) {
    for (const std::string& key : files->second) {
      auto found = byFile_.find(key);
      if (found == byFile_.end()) continue;
      found->second.erase(id);
      if (found->second.empty()) {
        byFile_.erase(found);
        // Goes together with the byFile_ entry, so that files() names only files some id still
        // reads.
        seen_.erase(key);
        ++version_;
      }
    }
    fileKeys_.erase(files);
  }
  auto folders = folderKeys_.find(id);
  if (folders != folderKeys_.end()) {
    for (const std::string& key : folders->second) {
      auto found = byFolder_.find(key);
      if (found == byFolder_.end()) continue;
      found->second.erase(id);
      if (found->second.empty()) byFolder_.erase(found);
    }
    folderKeys_.erase(folders);
  }
}

void SourceIndex::list(uint64_t id, const std::vector<SourceFile>& sources) {
  // Listed anew, and only then forgotten: a file the page still reads is never gone between.
  std::vector<std::string> oldFiles = std::move(fileKeys_[id]);
  std::vector<std::string> oldFolders = std::move(folderKeys_[id]);
  std::vector<std::string>& fileKeys = fileKeys_[id];
  std::vector<std::string>& folderKeys = folderKeys_[id];
  fileKeys.clear();
  folderKeys.clear();
  std::set<std::string> files, folders;
  for (const SourceFile& source : sources) {
    std::string key = watchKey(source.path);
    std::set<uint64_t>& lines = byFile_[key];
    // Emptied sets are erased, so an empty one was made just now by `[]`: the file is new here.
    if (lines.empty()) ++version_;
    lines.insert(id);
    if (files.insert(key).second) fileKeys.push_back(key);
    // One state is kept per file, shared by the ids that read it; the latest listing wins.
    seen_[key] = source;
    std::string folder = watchKey(folderOf(source.path));
    byFolder_[folder].insert(id);
    if (folders.insert(folder).second) folderKeys.push_back(folder);
  }
  for (const std::string& key : oldFiles) {
    // With sources a, b before and b, c now, b is skipped, and a goes only if no other id reads
    // it.
    if (files.count(key)) continue;
    auto found = byFile_.find(key);
    if (found == byFile_.end()) continue;
    found->second.erase(id);
    if (found->second.empty()) {
      byFile_.erase(found);
      seen_.erase(key);
      ++version_;
    }
  }
  for (const std::string& key : oldFolders) {
    if (folders.count(key)) continue;
    auto found = byFolder_.find(key);
    if (found == byFolder_.end()) continue;
    found->second.erase(id);
    if (found->second.empty()) byFolder_.erase(found);
  }
}

void SourceIndex::clear() {
  // The number counts on instead of starting over, so one noted while files were held does not
  // match again.
  if (!byFile_.empty()) ++version_;
  byFile_.clear();
  byFolder_.clear();
  fileKeys_.clear();
  folderKeys_.clear();
  seen_.clear();
}

void SourceIndex::linesOf(const std::string& path, std::set<uint64_t>* ids) const {
  std::string key = watchKey(path);
  auto file = byFile_.find(key);
  if (file != byFile_.end()) ids->insert(file->second.begin(), file->second.end());
  // The path may also name a folder: that gives the lines with a source directly in it, not in its
  // subfolders. `ids` is added to, not cleared.
  auto folder = byFolder_.find(key);
  if (folder != byFolder_.end()) ids->insert(folder->second.begin(), folder->second.end());
}

bool SourceIndex::knows(const std::string& path) const {
  return byFile_.count(watchKey(path)) != 0;
}

// The pointer leads into the index, so a later list(), forget() or clear() can change or end what
// it points to.
const SourceFile* SourceIndex::seen(const std::string& path) const {
  auto found = seen_.find(watchKey(path));
  return found == seen_.end() ? nullptr : &found->second;
}

bool SourceIndex::holdsSources(const std::string& path) const {
  return byFolder_.count(watchKey(path)) != 0;
}

std::vector<std::string> SourceIndex::files() const {
  std::vector<std::string> files;
  files.reserve(seen_.size());
  for (const auto& entry : seen_) files.push_back(entry.second.path);
  return files;
}
