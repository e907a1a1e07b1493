// A file system held in memory, with a clock that moves only when told to: for tests and fuzz
// targets that must see exactly what the layers above ask of the file system, and make it fail
// where they choose. Paths are kept in the OS's form, "/" and "./" in front taken away (the root
// is "/", as realPath names it); a folder exists
// where it was added or made, and wherever a file lies below it, and "" and "." are the root.
#ifndef VELMORA_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define VELMORA_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

class MemoryFileSystem : public FileSystem {
 public:
  /// One file. A pipe (kind Other) gives its bytes once: a second read finds it empty.
  struct Entry {
    std::string bytes;
    FileKind kind = FileKind::Regular;
    int64_t modifiedNanos = 0;
    uint32_t permissions = 0644;
    uint64_t index = 0;
  };

  MemoryFileSystem();

  /// Makes or replaces the file at `path` with `bytes`, dated now.
  void addFile(const std::string& path, const std::string& bytes,
               FileKind kind = FileKind::Regular);
  /// Makes a folder at `path`.
  void addFolder(const std::string& path);
  /// The file at `path`; null when there is none.
  const Entry* find(const std::string& path) const;
  /// Every path there is, in order.
  std::map<std::string, Entry> files() const;

  /// Moves the clock on by `steps` ticks.
  void tick(int64_t steps = 1);
  /// Dates the file at `path` `nanos` on the clock (as `touch -d`, `cp -p` or `tar x` do).
  void setTime(const std::string& path, int64_t nanos);

  /// How often `path` was examined, and read (whole or mapped).
  int stats(const std::string& path) const;
  int reads(const std::string& path) const;
  /// How often `path` was mapped.
  int maps(const std::string& path) const;

  /// Faults to come: a write fails once `writeLimit` bytes are in the file (ENOSPC's message),
  /// in every file or only in those whose path holds `limitedName`; putting a file in place, or
  /// making a temporary file, fails with `putFailure` or `createFailure` when they are not
  /// empty.
  size_t writeLimit = SIZE_MAX;
  std::string limitedName;
  std::string putFailure;
  std::string createFailure;
  /// Giving an open file its time or its permission bits fails with these when they are not
  /// empty.
  std::string timeFailure;
  std::string permissionFailure;
  /// Reading (or mapping) a file whose path holds this, when it is not empty, throws a
  /// std::runtime_error: a fault that no page can report, as running out of memory while
  /// reporting one would be.
  std::string throwingName;

  /// Removes the file or folder at `path`, and everything below it.
  void remove(const std::string& path);

  bool stat(const std::string& path, FileStatus* status, std::string* err) override;
  std::unique_ptr<ReadHandle> openForReading(const std::string& path, std::string* err) override;
  ListOutcome listFolder(const std::string& path, std::vector<FolderEntry>* entries,
                         std::string* reason) override;
  bool realPath(const std::string& path, std::string* resolved) override;
  bool makeFolders(const std::string& path, std::string* failedPath, std::string* reason) override;
  ReadOutcome readWholeFile(const std::string& path, bool regular, size_t expected,
                            std::unique_ptr<char[]>* buffer, size_t* size,
                            std::string* err) override;
  const char* mapFile(const std::string& path, size_t size) override;
  void unmapFile(const char* data, size_t size) override;
  WriteTarget examineWriteTarget(const std::string& path) override;
  std::unique_ptr<WriteHandle> openForWriting(const std::string& path, std::string* err) override;
  bool createTempFileBeside(const std::string& path, TempFile* temp, std::string* err) override;
  bool putInPlace(TempFile* temp, const std::string& target, std::string* err) override;
  bool removeTempFile(TempFile* temp, std::string* err) override;
  bool removeFile(const std::string& path, std::string* err) override;
  bool removeFolder(const std::string& path, std::string* err) override;
  bool appendToFile(const std::string& path, const std::string& header, const std::string& text,
                    std::string* err) override;
  int64_t now() override;
  int64_t timeTick() const override { return 1; }

 private:
  class Handle;
  FileStatus statusOf(const Entry& entry) const;
  /// The entry at the path `key` (in the form files_ keeps), an implied folder's included; null
  /// when there is none. Called with lock_ held.
  const Entry* entryAt(const std::string& key);
  std::map<std::string, Entry> impliedFolders_;  ///< folders known only from what lies below
  mutable std::mutex lock_;
  std::map<std::string, Entry> files_;
  std::map<std::string, int> stats_, reads_, maps_;
  int64_t clock_;
  uint64_t nextIndex_ = 1;
  /// The identities of files that are gone, given to new files first (newest first), as real
  /// file systems give a freed inode to the next file.
  std::vector<uint64_t> freed_;
  uint64_t newIndex();
  void freeIndex(uint64_t index) { freed_.push_back(index); }
};

#endif  // VELMORA_SUPPORT_MEMORY_FILE_SYSTEM_H_
