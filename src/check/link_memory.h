// What the last link check of a batch found, kept beside its record (".velmora-links"): for
// each page checked, what its output was (size, date, identity), whether a link of it was
// broken, and the files its links lead to, each with what it was then (none, a file, a folder).
// A page whose output and targets are as they were, and that had no broken link, is not read
// again: a batch with nothing to make checks its links without reading its pages.
#ifndef VELMORA_CHECK_LINK_MEMORY_H_
#define VELMORA_CHECK_LINK_MEMORY_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"

struct RememberedPage {
  int64_t size = 0;
  int64_t modifiedNanos = 0;
  FileIdentity identity;
  bool broken = false;
  uint64_t links = 0, external = 0;  ///< its addresses, and of those the external ones
  std::vector<uint32_t> targets;     ///< by number in LinkMemory::targets
};

struct LinkMemory {
  std::vector<std::string> targets;  ///< relative to the site's folder
  std::vector<char> kinds;           ///< of each: 'N' none, 'F' a file, 'D' a folder
  std::unordered_map<std::string, RememberedPage> pages;  ///< by path in the site's folder
  std::unordered_map<std::string, uint32_t> numbers;      ///< of `targets`
  /// The number of `target`, added with the kind `kind` when it is not known.
  uint32_t numberOf(const std::string& target, char kind);
};

/// The file that keeps the memory of the batch whose record is kept in `recordFile`.
std::string linkMemoryFile(const std::string& recordFile);

/// The memory kept in `file`; empty when there is none or it cannot be read.
LinkMemory readLinkMemory(FileSystem& fileSystem, const std::string& file);

/// Writes `memory` to `file` in one step; false with `err` when it cannot.
bool writeLinkMemory(FileSystem& fileSystem, const std::string& file, const LinkMemory& memory,
                     std::string* err);

#endif  // VELMORA_CHECK_LINK_MEMORY_H_
