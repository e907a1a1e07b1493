// The files of a run, each examined and read at most once: a one-page run has one cache, a
// batch one for all its pages, shared by its threads. Results are kept, failures included, so
// that every page that names a file gets the same answer.
#ifndef VELMORA_TEXT_FILE_CACHE_H_
#define VELMORA_TEXT_FILE_CACHE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "platform/file_system.h"
#include "text/location.h"

/// A file's bytes as read once, followed by a NUL byte; the text seen by the scans ends at the
/// first NUL. Released (freed or unmapped) with the last reference.
struct FileData {
  FileData() = default;
  FileData(const FileData&) = delete;
  FileData& operator=(const FileData&) = delete;
  ~FileData();
  const char* text = nullptr;
  size_t size = 0;   ///< bytes read
  std::string path;  ///< as the OS names it
  int64_t modifiedNanos = 0;
  bool mapped = false;
  bool regular = true;  ///< false for a pipe or a device, which can be read only once
  std::unique_ptr<char[]> heap;
  FileSystem* mappedBy = nullptr;  ///< the file system that mapped it, which unmaps it
  LineIndex lines;                 ///< for the places in messages
};

using FileText = std::shared_ptr<const FileData>;

/// What examining a path gave.
struct StatResult {
  bool ok = false;
  FileStatus status;
  std::string reason;  ///< the system's message when !ok
};

/// What reading a file gave: its text, or why it could not be read.
struct ReadResult {
  enum Failure { kNone, kOpen, kShort } failure = kNone;
  FileText text;
  std::string reason;  ///< the system's message for kOpen
  size_t didRead = 0;  ///< for kShort
};

/// Hashes a file identity for the cache's table of texts.
struct FileIdentityHash {
  size_t operator()(const FileIdentity& id) const {
    return std::hash<uint64_t>()(id.index * 0x9e3779b97f4a7c15ULL ^ id.device);
  }
};

/// The tables are split in shards by the hash of their keys, each guarded by its own lock, so
/// that threads that look up different files rarely meet; an entry is filled under a lock of
/// its own, which is never held while a shard's lock is taken.
struct FileCache {
  explicit FileCache(FileSystem& files) : fileSystem(files) {}
  FileSystem& fileSystem;  ///< where the files are examined and read
  /// A file of 1 MiB or more is mapped rather than copied into memory. Off for a run that goes
  /// on while its files are edited (a watch): an editor that cuts a mapped file short while a
  /// page reads it ends the process (SIGBUS on POSIX). Set before the cache is first used.
  bool mapLargeFiles = true;
  struct StatEntry;
  struct TextEntry;
  static constexpr size_t kShards = 64;
  struct alignas(64) Shard {
    std::shared_mutex lock;
    std::unordered_map<std::string, std::shared_ptr<StatEntry>> stats;  ///< by native path
    std::unordered_map<FileIdentity, std::shared_ptr<TextEntry>, FileIdentityHash> texts;
  };
  std::array<Shard, kShards> shards;
};

/// The status of the file at the native path `path`, examined once.
StatResult cachedStatus(FileCache& cache, const std::string& path);

/// The text of the file at the native path `path` with status `status`, read once.
ReadResult cachedText(FileCache& cache, const std::string& path, const FileStatus& status);

/// The text of the regular file at the native path `path` with status `status`, read now and
/// kept by no cache: for a file that only one page reads.
ReadResult uncachedText(FileCache& cache, const std::string& path, const FileStatus& status);

/// Lets the text of the file `identity` go: it is freed with its last reference and read again
/// if it is asked for. A pipe's or a device's text is kept, as it can be read only once.
void forgetFileText(FileCache& cache, const FileIdentity& identity);

/// Forgets everything that can be examined and read again (not a pipe's bytes), so that files
/// are examined and read afresh.
void clearFileCache(FileCache& cache);

/// True when `text` is mapped and its file is no longer as it was when it was mapped: a mapped
/// file is read as it is on disk while it is in use, so a change would have mixed old and new
/// bytes, or cut the text short.
bool mappedTextChanged(const FileData& text);

#endif  // VELMORA_TEXT_FILE_CACHE_H_
