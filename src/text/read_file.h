// The two readers every file velmora reads goes through: a file whole, as one text, or as a
// list of text lines. Both take paths with "/" or "\", read through the run's file cache, and
// end the page through fatalError when a file cannot be read, or is one the page must never
// read because it writes it.
#ifndef VELMORA_TEXT_READ_FILE_H_
#define VELMORA_TEXT_READ_FILE_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "text/file_cache.h"

/// A file the page writes, which it must therefore never read.
struct WrittenFile {
  FileIdentity identity;
  const char* message;  ///< the error when a read names it
};

/// The statuses one thread of a batch has looked up already: the same few files (a template,
/// its includes, a menu) are looked up for every page, and a thread then finds them here
/// without meeting the other threads at the cache's lock. A batch's statuses never change.
using StatusMemo = std::unordered_map<std::string, StatResult>;

/// How one page reads files: through the run's cache, never reading what it writes.
struct FileReader {
  FileCache* cache = nullptr;
  StatusMemo* memo = nullptr;  ///< in a batch, its thread's statuses; null otherwise
  std::vector<WrittenFile> written;
};

/// The path with every "/" turned into "\", as the readers open it.
std::string convertedPath(const std::string& path);

/// The path as messages show it: as the OS names it.
std::string displayPath(const std::string& path);

/// The status of `path` (used unchanged), examined once; false when it cannot be examined.
bool cachedFileStatus(FileReader& files, const std::string& path, FileStatus* status);

/// Reads the whole file byte for byte; fatal "stat failed", "Could not open file" or "Read
/// error" (with `why`, when given, among the lines that say why), or the written file's message.
FileText readWholeFile(FileReader& files, const std::string& path, const std::string& why = "");

/// A text file as lines without their trailing CR/LF bytes (a NUL ends a line's text), each
/// with where it starts in `file`.
struct TextLines {
  FileText file;
  std::vector<std::string> lines;
  std::vector<const char*> starts;
};

/// Reads a text file as whole lines; fatal "failed to open file '%s'" when it cannot be read.
TextLines readLines(FileReader& files, const std::string& path);

#endif  // VELMORA_TEXT_READ_FILE_H_
