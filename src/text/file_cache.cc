#include "text/file_cache.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// From this size on a file is mapped instead of copied: a large template then costs neither a
// copy nor a fresh heap page per 4 KB. Smaller files are cheaper to read.
const int64_t kMapFromSize = 1 << 20;

ReadResult readFile(FileSystem& fileSystem, const std::string& path, const FileStatus& status,
                    bool mayMap) {
  if (mayMap && status.kind == FileKind::Regular && status.size >= kMapFromSize) {
    // A file that cannot be mapped (or has changed its size) is read below as any other.
    if (const char* mapped = fileSystem.mapFile(path, static_cast<size_t>(status.size))) {
      auto data = std::make_shared<FileData>();
      data->text = mapped;
      data->size = static_cast<size_t>(status.size);
      data->path = path;
      data->modifiedNanos = status.modifiedNanos;
      data->mapped = true;
      data->mappedBy = &fileSystem;
      ReadResult result;
      result.text = std::move(data);
      return result;
    }
  }
  ReadResult result;
  auto data = std::make_shared<FileData>();
  bool regular = status.kind == FileKind::Regular;
  size_t got = 0;
  std::string reason;
  ReadOutcome outcome = fileSystem.readWholeFile(
      path, regular, regular ? static_cast<size_t>(status.size) : 0, &data->heap, &got, &reason);
  if (outcome == ReadOutcome::CannotOpen) {
    result.failure = ReadResult::kOpen;
    result.reason = reason;
    return result;
  }
  if (outcome == ReadOutcome::CannotRead || (regular && got < static_cast<size_t>(status.size))) {
    result.failure = ReadResult::kShort;
    result.didRead = got;
    return result;
  }
  data->text = data->heap.get();
  data->size = got;
  data->path = path;
  data->modifiedNanos = status.modifiedNanos;
  data->regular = regular;
  result.text = std::move(data);
  return result;
}

}  // namespace

// An entry is filled once, under its lock; once `done` is set its result never changes, so
// that the many pages that ask for it afterwards read it without taking the lock.
struct FileCache::StatEntry {
  std::mutex lock;
  std::atomic<bool> done{false};
  StatResult result;
};

struct FileCache::TextEntry {
  std::mutex lock;
  std::atomic<bool> done{false};
  ReadResult result;
};

FileData::~FileData() {
  if (mapped) mappedBy->unmapFile(text, size);
}

namespace {

// The entry for `key` in `map` (of `shard`), made empty when there is none; the shard's lock
// is held only for this, and shared by the many threads that find the entry there already.
template <typename Map, typename Key>
typename Map::mapped_type entryFor(FileCache::Shard& shard, Map& map, const Key& key) {
  {
    std::shared_lock<std::shared_mutex> read(shard.lock);
    auto found = map.find(key);
    if (found != map.end()) return found->second;
  }
  // Made before the lock is taken, so that the lock is held for the insertion only.
  auto made = std::make_shared<typename Map::mapped_type::element_type>();
  std::lock_guard<std::shared_mutex> write(shard.lock);
  typename Map::mapped_type& entry = map[key];
  if (!entry) entry = std::move(made);
  return entry;
}

FileCache::Shard& shardOf(FileCache& cache, size_t hash) {
  // The high bits of a multiplied hash: the low ones also pick the bucket inside the shard.
  uint64_t mixed = static_cast<uint64_t>(hash) * 0x9e3779b97f4a7c15ULL;
  return cache.shards[static_cast<size_t>(mixed >> 58) % FileCache::kShards];
}

FileCache::Shard& statShard(FileCache& cache, const std::string& path) {
  return shardOf(cache, std::hash<std::string>()(path));
}

FileCache::Shard& textShard(FileCache& cache, const FileIdentity& identity) {
  return shardOf(cache, FileIdentityHash()(identity));
}

}  // namespace

StatResult cachedStatus(FileCache& cache, const std::string& path) {
  FileCache::Shard& shard = statShard(cache, path);
  std::shared_ptr<FileCache::StatEntry> entry = entryFor(shard, shard.stats, path);
  if (entry->done.load(std::memory_order_acquire)) return entry->result;
  std::lock_guard<std::mutex> hold(entry->lock);
  if (!entry->done.load(std::memory_order_relaxed)) {
    entry->result.ok = cache.fileSystem.stat(path, &entry->result.status, &entry->result.reason);
    entry->done.store(true, std::memory_order_release);
  }
  return entry->result;
}

ReadResult cachedText(FileCache& cache, const std::string& path, const FileStatus& status) {
  FileCache::Shard& shard = textShard(cache, status.identity);
  std::shared_ptr<FileCache::TextEntry> entry = entryFor(shard, shard.texts, status.identity);
  if (entry->done.load(std::memory_order_acquire)) return entry->result;
  std::lock_guard<std::mutex> hold(entry->lock);
  if (!entry->done.load(std::memory_order_relaxed)) {
    entry->result = readFile(cache.fileSystem, path, status, cache.mapLargeFiles);
    entry->done.store(true, std::memory_order_release);
  }
  return entry->result;
}

ReadResult uncachedText(FileCache& cache, const std::string& path, const FileStatus& status) {
  return readFile(cache.fileSystem, path, status, cache.mapLargeFiles);
}

namespace {

// True for a text that cannot be read again: a pipe's or a device's.
bool readOnlyOnce(const FileCache::TextEntry& entry) {
  if (!entry.done.load(std::memory_order_acquire)) return false;
  const FileText& text = entry.result.text;
  return text && !text->regular;
}

}  // namespace

void forgetFileText(FileCache& cache, const FileIdentity& identity) {
  FileCache::Shard& shard = textShard(cache, identity);
  std::lock_guard<std::shared_mutex> hold(shard.lock);
  auto found = shard.texts.find(identity);
  // An entry that is being filled is in use by the page that fills it.
  if (found != shard.texts.end() && found->second->done.load(std::memory_order_acquire) &&
      !readOnlyOnce(*found->second)) {
    shard.texts.erase(found);
  }
}

void clearFileCache(FileCache& cache) {
  // An entry's result never changes once it is done, so it is read here without its lock: an
  // entry that is being filled meanwhile is dropped from the table, and its filler keeps it.
  for (FileCache::Shard& shard : cache.shards) {
    std::lock_guard<std::shared_mutex> hold(shard.lock);
    for (auto it = shard.stats.begin(); it != shard.stats.end();) {
      const FileCache::StatEntry& entry = *it->second;
      bool once = entry.done.load(std::memory_order_acquire) && entry.result.ok &&
                  entry.result.status.kind == FileKind::Other;
      it = once ? std::next(it) : shard.stats.erase(it);
    }
    for (auto it = shard.texts.begin(); it != shard.texts.end();) {
      it = readOnlyOnce(*it->second) ? std::next(it) : shard.texts.erase(it);
    }
  }
}

bool mappedTextChanged(const FileData& text) {
  if (!text.mapped) return false;
  FileStatus now;
  return !text.mappedBy->stat(text.path, &now, nullptr) ||
         static_cast<size_t>(now.size) != text.size || now.modifiedNanos != text.modifiedNanos;
}
