// Reading files whole, as one NUL-terminated buffer, or as a list of text lines. Both readers
// take paths with "/" or "\" and end the run through fatalError when a file cannot be read.
#ifndef VELMORA_TEXT_READ_FILE_H_
#define VELMORA_TEXT_READ_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// Releases a FileText: a heap buffer, or a mapping of `mappedSize` bytes for a large file.
struct FileTextRelease {
  size_t mappedSize = 0;      ///< 0 for a heap buffer
  std::string path;           ///< a mapped file's converted path
  int64_t modifiedNanos = 0;  ///< a mapped file's time when it was mapped
  /// Releases the text; fatal "Read error" when a mapped file changed while it was in use.
  void operator()(char* text) const;
};

/// A file's bytes followed by one NUL; the owner releases it by letting it go.
using FileText = std::unique_ptr<char[], FileTextRelease>;

/// The path with every "/" turned into "\", as the readers open and report it.
std::string convertedPath(const std::string& path);

/// Reads the whole file byte for byte; fatal "stat failed", "Could not open file" or "Read error".
FileText readWholeFile(const std::string& path);

/// Reads a text file as whole lines without their trailing CR/LF bytes; fatal when it cannot open.
std::vector<std::string> readLines(const std::string& path);

#endif  // VELMORA_TEXT_READ_FILE_H_
