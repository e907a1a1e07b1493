// The one place that asks the operating system about files: status, opening and reading, the
// page's temporary files, replacement and removal, mapping. Paths come in velmora's own form
// (backslash separators); each implementation maps them to what its OS expects, once, here.
#ifndef VELMORA_PLATFORM_FILE_SYSTEM_H_
#define VELMORA_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

/// What kind of thing a path names.
enum class FileKind { Regular, Directory, Other };  // Other: a device, FIFO or socket

/// Identity of an existing file (device and inode, or volume serial and file index).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& o) const { return device == o.device && index == o.index; }
  bool operator<(const FileIdentity& o) const {
    return device != o.device ? device < o.device : index < o.index;
  }
};

/// What the file system says about one path (links followed).
struct FileStatus {
  int64_t size = 0;           ///< size in bytes
  int64_t modifiedNanos = 0;  ///< last modification, nanoseconds since the epoch
  FileKind kind = FileKind::Regular;
  uint32_t permissions = 0;  ///< the permission bits (POSIX mode & 07777)
  FileIdentity identity;
};

/// The path as the OS takes it: on POSIX every backslash becomes a slash.
std::string nativePath(const std::string& path);

/// The path as the OS names it to its users: with slashes on POSIX, backslashes on Windows.
std::string shownPath(const std::string& path);

/// Fills `status` for `path`; returns false when the path cannot be examined.
bool statFile(const std::string& path, FileStatus* status);

/// The system's message for the last failed call of this layer on this thread.
std::string lastErrorText();

/// The system's message for the C library's error number `code` (errno).
std::string errorNumberText(int code);

/// Flushes and closes a file written through stdio; false when that failed (lastErrorText
/// says why).
bool closeWrittenFile(FILE* file);

/// What writing to `path` replaces: `target` is the file that a plain write would write to,
/// symbolic links followed to their last target (which need not exist), and `status` its status.
/// A device, FIFO or socket is its own target, however it is reached. Returns false when the
/// target does not exist.
bool examineWriteTarget(const std::string& path, std::string* target, FileStatus* status);

/// Opens `path` with a stdio `mode` ("rb", "rt"); returns null on failure (a folder fails).
FILE* openFile(const std::string& path, const char* mode);

/// How reading a whole file ended.
enum class ReadOutcome { Read, CannotOpen, CannotRead };

/// Reads the whole file at `path` into `buffer`, with a NUL after its `size` bytes. A `regular`
/// file of `expected` bytes (as its status gave) comes in one read; a pipe or a device is read
/// to its end. A folder cannot be opened. lastErrorText says why it failed.
ReadOutcome readWholeFileBytes(const std::string& path, bool regular, size_t expected,
                               std::unique_ptr<char[]>* buffer, size_t* size);

/// Opens an existing device, FIFO or socket for writing, as a plain open would; null on failure.
FILE* openForWriting(const std::string& path);

/// Creates a new, empty file for binary writing in the folder of `path`; its name says which
/// page it belongs to and that velmora made it. Temporary files of the same page that runs
/// killed outright left behind are removed. Stores the name in `tempPath` and the file system's
/// time of its making in `madeNanos`; returns null (and leaves no file) when it cannot be made.
FILE* createTempFileBeside(const std::string& path, std::string* tempPath, int64_t* madeNanos);

/// Gives an open file the permission bits `permissions`; returns false on failure.
bool setFilePermissions(FILE* file, uint32_t permissions);

/// Gives an open file the modification time `nanos` (ns since the epoch); false on failure.
bool setFileModifiedTime(FILE* file, int64_t nanos);

/// Puts the written temporary file `source`, open as `file`, in place of `target` in one step,
/// and closes it; returns false on failure (lastErrorText says why), `source` then still there.
bool putTempFileInPlace(FILE* file, const std::string& source, const std::string& target);

/// Removes the temporary file at `path`; returns false on failure.
bool removeFile(const std::string& path);

/// Removes the folders of velmora's own that held this process's temporary files, where there
/// are such folders and they are empty.
void removeTempFolders();

/// Maps the regular file at `path`, which must be `size` bytes long, read-only and followed by
/// at least one NUL byte; returns null when it cannot (the caller reads it instead).
const char* mapFile(const std::string& path, size_t size);

/// Releases a mapping made by mapFile for `size` bytes.
void unmapFile(const char* data, size_t size);

#endif  // VELMORA_PLATFORM_FILE_SYSTEM_H_
