// The one place that asks the operating system about files: status, identity, opening,
// temporary files beside a path, atomic replacement and removal. Paths come in velmora's own
// form (backslash separators); each implementation maps them to what its OS expects.
#ifndef VELMORA_PLATFORM_FILE_SYSTEM_H_
#define VELMORA_PLATFORM_FILE_SYSTEM_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/// What the file system says about one path.
struct FileStatus {
  int64_t size = 0;           ///< size in bytes
  int64_t modifiedNanos = 0;  ///< last modification, nanoseconds since the epoch
  bool isDirectory = false;
};

/// Identity of an existing file (device and inode, or volume serial and file index).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& o) const { return device == o.device && index == o.index; }
};

/// The path as the OS names it: on POSIX every backslash becomes a slash.
std::string nativePath(const std::string& path);

/// Fills `status` for `path`; returns false when the path cannot be examined.
bool statFile(const std::string& path, FileStatus* status);

/// Fills `identity` for the existing file at `path`; returns false when there is none.
bool identifyFile(const std::string& path, FileIdentity* identity);

/// True when both paths name one existing file (also through links or other spellings).
bool isSameExistingFile(const std::string& a, const std::string& b);

/// Opens `path` with a stdio `mode` ("rb", "rt", "wb"); returns null on failure.
FILE* openFile(const std::string& path, const char* mode);

/// Creates a new, empty file in the folder of `path`, opened for binary writing; stores its
/// name in `tempPath`. Returns null (and leaves no file) when it cannot be created.
FILE* createTempFileBeside(const std::string& path, std::string* tempPath);

/// Replaces `target` by `source` in one step; returns false on failure.
bool replaceFile(const std::string& source, const std::string& target);

/// Removes the file at `path`; returns false on failure.
bool removeFile(const std::string& path);

/// Maps the regular file at `path`, which must be `size` bytes long, as private writable memory
/// followed by at least one NUL byte; returns null when it cannot (the caller reads it instead).
char* mapFile(const std::string& path, size_t size);

/// Releases a mapping made by mapFile for `size` bytes.
void unmapFile(char* data, size_t size);

/// The program's arguments as UTF-8 byte strings (argument 0 included): on POSIX argv as it is,
/// on Windows read from the UTF-16 command line, so that any name can be given.
std::vector<std::string> commandLineArguments(int argc, char** argv);

/// Makes standard output and standard error pass every byte unchanged (no line-end conversion);
/// on Windows what goes to a console is written so that UTF-8 text shows as such.
void prepareStandardStreams();

#endif  // VELMORA_PLATFORM_FILE_SYSTEM_H_
