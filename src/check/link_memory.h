// What the link checks of a folder's batches found, kept beside their record (".velmora-links"):
// for each page checked, what its output was (size, date, identity), its links counted, the
// paths of the site they asked about, each with the answer it had, and its broken links, each
// with its warning's parts (the address, what is missing, the hint, the lines of its place). A
// page whose output and paths are as they were is not read again: its warnings come from here.
// A run appends what it found as one block in one write (the block numbers its own paths and
// warnings), so that batches sharing the folder keep each other's pages; a page's later line
// supersedes its earlier ones, and a file grown mostly of superseded lines is written anew.
#ifndef VELMORA_CHECK_LINK_MEMORY_H_
#define VELMORA_CHECK_LINK_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"

/// A path of the site as a check found it: 'N' nothing, 'F' a file, 'D' a folder; the size and
/// date of a file whose ids fragments may name (else 0).
struct RememberedTarget {
  std::string_view path;  ///< a view of the memory's text, or of what the writer keeps
  char kind = 'N';
  int64_t size = 0;
  int64_t modifiedNanos = 0;
};

/// A broken link's warning, but for the page it is in.
struct RememberedFault {
  std::string value, problem;
  std::string missing;  ///< the file looked for, from which its hint is found ("" for none)
  std::string hint;     ///< as found among the files named by its block's `names`
  std::string where;    ///< its "  at" and "  from" lines
};

/// What one run found, numbering its paths and warnings.
struct RememberedBlock {
  uint64_t names = 0;  ///< a digest of the files the run made, which hints were found among
  std::vector<RememberedTarget> targets;
  std::vector<RememberedFault> faults;
};

struct RememberedPage {
  uint32_t block = 0;  ///< in LinkMemory::blocks
  int64_t size = 0;
  int64_t modifiedNanos = 0;
  FileIdentity identity;
  uint64_t links = 0, external = 0;  ///< its addresses, and of those the external ones
  /// Its broken links by place, and the paths its links asked about, by number in its block:
  /// as text when read from the file (faultsOf and targetsOf read them), else as numbers.
  std::string_view faultsText, targetsText;
  std::vector<uint32_t> faults, targets;
};

struct LinkMemory {
  std::vector<RememberedBlock> blocks;
  /// By path in the site's folder (a view of `text` or of `decoded`).
  std::unordered_map<std::string_view, RememberedPage> pages;
  std::unique_ptr<char[]> text;     ///< the file read
  std::deque<std::string> decoded;  ///< the names of the file that escapes stand for
  size_t lines = 0;                 ///< the lines it held, superseded ones too
  bool endsCutShort = false;        ///< its last line had no line feed
};

/// The numbers of the paths `page` of `memory` asked about; false when they cannot be read.
bool targetsOf(const LinkMemory& memory, const RememberedPage& page,
               std::vector<uint32_t>* targets);

/// The numbers of the broken links of `page`; false when they cannot be read.
bool faultsOf(const LinkMemory& memory, const RememberedPage& page, std::vector<uint32_t>* faults);

/// The file that keeps the memory of the batch whose record is kept in `recordFile`.
std::string linkMemoryFile(const std::string& recordFile);

/// The memory kept in `file`; empty when there is none or it cannot be read. A line that
/// cannot be read is no memory, nor the lines after it in its block.
LinkMemory readLinkMemory(FileSystem& fileSystem, const std::string& file);

/// Adds `block` and its pages (`pages`, by path, each of block 0) to `file`: appended in one
/// write, or, when most lines of the file would be superseded, the file written anew with the
/// pages of `memory` that still count, in one step. False with `err` when it cannot.
bool writeLinkMemory(FileSystem& fileSystem, const std::string& file, const LinkMemory& memory,
                     const RememberedBlock& block,
                     const std::vector<std::pair<std::string, RememberedPage>>& pages,
                     std::string* err);

#endif  // VELMORA_CHECK_LINK_MEMORY_H_
