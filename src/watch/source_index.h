// From a changed file to the pages made from it: for each file that a page of the batch was
// made from, and each folder that holds one, the lines (by their ids in the batch's plan) whose
// pages read it; and each file as the pages last found it, to tell whether a file changed before
// its watch began.
#ifndef VELMORA_WATCH_SOURCE_INDEX_H_
#define VELMORA_WATCH_SOURCE_INDEX_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "template/page_sources.h"

class SourceIndex {
 public:
  /// Lists what the page of line `id` was made from, in place of what was listed for it before.
  void list(uint64_t id, const std::vector<SourceFile>& sources);

  /// Forgets line `id`: its page is no longer made.
  void forget(uint64_t id);

  /// Forgets every line.
  void clear();

  /// Adds to `ids` the lines made from the file at `path`, and from the files in the folder at
  /// `path` (a folder removed or made again: each of its files may have changed).
  void linesOf(const std::string& path, std::set<uint64_t>* ids) const;

  /// True when some page is made from the file at `path`.
  bool knows(const std::string& path) const;

  /// The file at `path` as the pages last found it; null when no page is made from it.
  const SourceFile* seen(const std::string& path) const;

  /// True when `path` is a folder that holds a file some page is made from.
  bool holdsSources(const std::string& path) const;

  /// Every file some page is made from, each once, in the order of their keys.
  std::vector<std::string> files() const;

  /// Counts the times the set of files changed (a file added or gone): what is watched follows.
  uint64_t version() const { return version_; }

 private:
  std::unordered_map<std::string, std::set<uint64_t>> byFile_;
  std::unordered_map<std::string, std::set<uint64_t>> byFolder_;
  std::unordered_map<uint64_t, std::vector<std::string>> fileKeys_;    ///< by line
  std::unordered_map<uint64_t, std::vector<std::string>> folderKeys_;  ///< by line
  std::map<std::string, SourceFile> seen_;                             ///< by file key, in order
  uint64_t version_ = 0;
};

#endif  // VELMORA_WATCH_SOURCE_INDEX_H_
