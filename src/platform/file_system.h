// The one place that asks the operating system about files: the FileSystem that the layers
// above are given (status, reading, mapping, listing folders, resolved names, the page's
// temporary files, replacement, removal, appending and the file system's clock), with its real
// implementation for this OS. Paths come in
// velmora's own form (backslash separators); the real file system maps them to what its OS
// expects, once, here. Every call that can fail says why in its `err` out-parameter.
#ifndef VELMORA_PLATFORM_FILE_SYSTEM_H_
#define VELMORA_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

/// What writing to a path replaces: the file that a plain write would write to, symbolic links
/// followed to their last target (which need not exist), and whether it exists and what it is.
/// A device, FIFO or socket is its own target, however it is reached.
struct WriteTarget {
  std::string path;
  bool exists = false;
  FileStatus status;  ///< when it exists
};

/// How reading a whole file ended.
enum class ReadOutcome { Read, CannotOpen, CannotRead };

/// One entry of a folder.
struct FolderEntry {
  std::string name;
  FileKind kind = FileKind::Regular;  ///< with a symbolic link followed (a dangling one: Other)
  bool link = false;                  ///< the name is a symbolic link (or another reparse point)
};

/// How listing a folder ended.
enum class ListOutcome {
  Listed,
  Missing,  ///< the folder does not exist, or a level of its path is not a folder
  Failed,   ///< it exists but cannot be read (the reason says why)
};

/// A file open for reading, from its start on.
class ReadHandle {
 public:
  virtual ~ReadHandle() = default;
  /// Reads up to `size` bytes into `data`; `*got` says how many (0 at the end). False (with the
  /// reason) when reading failed.
  virtual bool read(char* data, size_t size, size_t* got, std::string* err) = 0;
};

/// A file open for writing: a temporary page, or a device written into as it stands. Writes
/// go straight to the system (the caller buffers). Closed, if still open, when destroyed.
class WriteHandle {
 public:
  virtual ~WriteHandle() = default;
  /// Writes all `size` bytes; false (with the reason) when that failed.
  virtual bool write(const char* data, size_t size, std::string* err) = 0;
  /// Gives the file the permission bits `permissions`.
  virtual bool setPermissions(uint32_t permissions, std::string* err) = 0;
  /// Gives the file the modification time `nanos` (ns since the epoch).
  virtual bool setModifiedTime(int64_t nanos, std::string* err) = 0;
  /// The status of the open file, as the file system keeps it now (a date set is as precise as
  /// the file system keeps dates).
  virtual bool status(FileStatus* status, std::string* err) = 0;
};

/// A temporary file made beside a page: its name, the file system's time of its making, its
/// identity (which it keeps when it is put in place), and the open file.
struct TempFile {
  std::string path;
  int64_t madeNanos = 0;
  FileIdentity identity;
  std::unique_ptr<WriteHandle> handle;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The status of `path`; false when it cannot be examined.
  virtual bool stat(const std::string& path, FileStatus* status, std::string* err) = 0;

  /// Reads the whole file at `path` into `buffer`, with a NUL after its `size` bytes. A
  /// `regular` file of `expected` bytes (as its status gave) comes in one read; a pipe or a
  /// device is read to its end. A folder cannot be opened.
  virtual ReadOutcome readWholeFile(const std::string& path, bool regular, size_t expected,
                                    std::unique_ptr<char[]>* buffer, size_t* size,
                                    std::string* err) = 0;

  /// Maps the regular file at `path`, which must be `size` bytes long, read-only and followed
  /// by at least one NUL byte; null when it cannot (the caller reads it instead).
  virtual const char* mapFile(const std::string& path, size_t size) = 0;

  /// Releases a mapping made by mapFile for `size` bytes.
  virtual void unmapFile(const char* data, size_t size) = 0;

  /// Opens the regular file at `path` for reading, a piece at a time; null (with the reason)
  /// when it cannot, and for a folder.
  virtual std::unique_ptr<ReadHandle> openForReading(const std::string& path, std::string* err) = 0;

  /// Lists the folder `path` ("" is the working folder) into `entries`, in no particular order,
  /// without "." and ".." and without velmora's own temporary files and folders; `reason` is set
  /// when it is not Listed.
  virtual ListOutcome listFolder(const std::string& path, std::vector<FolderEntry>* entries,
                                 std::string* reason) = 0;

  /// Stores in `resolved` the absolute name of the existing file or folder at `path`, with its
  /// symbolic links, "." and ".." resolved; false when there is none.
  virtual bool realPath(const std::string& path, std::string* resolved) = 0;

  /// What writing to `path` replaces.
  virtual WriteTarget examineWriteTarget(const std::string& path) = 0;

  /// Opens an existing device, FIFO or socket for writing, as a plain open would.
  virtual std::unique_ptr<WriteHandle> openForWriting(const std::string& path,
                                                      std::string* err) = 0;

  /// Creates a new, empty file for writing in the folder of `path`; its name says which page it
  /// belongs to and that velmora made it. Temporary files that killed runs left behind there
  /// are removed. Leaves no file when it fails.
  virtual bool createTempFileBeside(const std::string& path, TempFile* temp, std::string* err) = 0;

  /// Puts the written temporary file `temp` in place of `target` in one step and closes it; on
  /// failure it is closed and still there.
  virtual bool putInPlace(TempFile* temp, const std::string& target, std::string* err) = 0;

  /// Closes and removes the temporary file `temp`.
  virtual bool removeTempFile(TempFile* temp, std::string* err) = 0;

  /// Removes the file at `path` (not a folder); false with the reason when it cannot.
  virtual bool removeFile(const std::string& path, std::string* err) = 0;

  /// Removes the folder at `path` when it is empty; false with the reason when it cannot (also
  /// when it is not empty).
  virtual bool removeFolder(const std::string& path, std::string* err) = 0;

  /// Appends `text` to the end of the file at `path` in one write of a file opened for
  /// appending: text that other processes append at the same time goes before or after it,
  /// never into it (on a local file system). When there is no file, this call makes it and
  /// writes `header` first; of calls at once, only the one that made the file does.
  virtual bool appendToFile(const std::string& path, const std::string& header,
                            const std::string& text, std::string* err) = 0;

  /// Makes the folder `path` and every missing level above it, as makeFolders in
  /// platform/folders.h does (which the machine's file systems use).
  virtual bool makeFolders(const std::string& path, std::string* failedPath, std::string* reason);

  /// The file system's time now: never later than the time a file written now would get.
  virtual int64_t now() = 0;

  /// The shortest step of the file system's time, in nanoseconds.
  virtual int64_t timeTick() const = 0;
};

/// The file system of this machine. Its temporary files are removed when a terminating signal
/// ends the run; the folders of velmora's own that held them go when it is destroyed.
std::unique_ptr<FileSystem> newRealFileSystem();

/// The path as the OS takes it: on POSIX every backslash becomes a slash.
std::string nativePath(const std::string& path);

/// The path as the OS names it to its users: with slashes on POSIX, backslashes on Windows.
std::string shownPath(const std::string& path);

/// Opens `path` with a stdio `mode` ("rb", "rt"); null (with the reason) on failure, and for a
/// folder.
FILE* openFile(const std::string& path, const char* mode, std::string* err);

#endif  // VELMORA_PLATFORM_FILE_SYSTEM_H_
