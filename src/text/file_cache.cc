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

// Reads the whole open file; a regular file is expected to hold `size` bytes, other files (a
// pipe, a device) are read to their end.
ReadResult readOpenFile(FILE* file, const std::string& path, const FileStatus& status) {
  ReadResult result;
  auto data = std::make_shared<FileData>();
  size_t capacity = status.kind == FileKind::Regular ? static_cast<size_t>(status.size) : 4096;
  data->heap.reset(new char[capacity + 1]);
  size_t got = 0;
  while (true) {
    if (got < capacity) {
      size_t n = fread(data->heap.get() + got, 1, capacity - got, file);
      got += n;
      if (n == 0) break;
      continue;
    }
    // The buffer is full: more than the status said only for a pipe or a file that grew.
    int next = fgetc(file);
    if (next == EOF) break;
    size_t larger = capacity < 2048 ? 4096 : capacity * 2;
    std::unique_ptr<char[]> bigger(new char[larger + 1]);
    memcpy(bigger.get(), data->heap.get(), got);
    data->heap = std::move(bigger);
    capacity = larger;
    data->heap[got++] = static_cast<char>(next);
  }
  bool failed = ferror(file) != 0;
  fclose(file);
  if (failed || (status.kind == FileKind::Regular && got < static_cast<size_t>(status.size))) {
    result.failure = ReadResult::kShort;
    result.didRead = got;
    return result;
  }
  data->heap[got] = '\0';
  data->text = data->heap.get();
  data->size = got;
  data->path = path;
  data->modifiedNanos = status.modifiedNanos;
  data->regular = status.kind == FileKind::Regular;
  result.text = std::move(data);
  return result;
}

ReadResult readFile(const std::string& path, const FileStatus& status) {
  if (status.kind == FileKind::Regular && status.size >= kMapFromSize) {
    // A file that cannot be mapped (or has changed its size) is read below as any other.
    if (const char* mapped = mapFile(path, static_cast<size_t>(status.size))) {
      auto data = std::make_shared<FileData>();
      data->text = mapped;
      data->size = static_cast<size_t>(status.size);
      data->path = path;
      data->modifiedNanos = status.modifiedNanos;
      data->mapped = true;
      ReadResult result;
      result.text = std::move(data);
      return result;
    }
  }
  FILE* file = openFile(path, "rb");
  if (!file) {
    ReadResult result;
    result.failure = ReadResult::kOpen;
    result.reason = lastErrorText();
    return result;
  }
  return readOpenFile(file, path, status);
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
  if (mapped) unmapFile(text, size);
}

namespace {

// The entry for `key`, made empty when there is none; the cache's lock is held only for this.
template <typename Entry, typename Key>
std::shared_ptr<Entry> entryFor(FileCache& cache, std::map<Key, std::shared_ptr<Entry>>& map,
                                const Key& key) {
  std::lock_guard<std::mutex> hold(cache.lock);
  std::shared_ptr<Entry>& entry = map[key];
  if (!entry) entry = std::make_shared<Entry>();
  return entry;
}

}  // namespace

StatResult cachedStatus(FileCache& cache, const std::string& path) {
  std::shared_ptr<FileCache::StatEntry> entry = entryFor(cache, cache.stats, path);
  if (entry->done.load(std::memory_order_acquire)) return entry->result;
  std::lock_guard<std::mutex> hold(entry->lock);
  if (!entry->done.load(std::memory_order_relaxed)) {
    entry->result.ok = statFile(path, &entry->result.status);
    if (!entry->result.ok) entry->result.reason = lastErrorText();
    entry->done.store(true, std::memory_order_release);
  }
  return entry->result;
}

ReadResult cachedText(FileCache& cache, const std::string& path, const FileStatus& status) {
  std::shared_ptr<FileCache::TextEntry> entry = entryFor(cache, cache.texts, status.identity);
  if (entry->done.load(std::memory_order_acquire)) return entry->result;
  std::lock_guard<std::mutex> hold(entry->lock);
  if (!entry->done.load(std::memory_order_relaxed)) {
    entry->result = readFile(path, status);
    if (entry->result.text && entry->result.text->mapped) {
      std::lock_guard<std::mutex> holdCache(cache.lock);
      cache.mapped.push_back(entry->result.text);
    }
    entry->done.store(true, std::memory_order_release);
  }
  return entry->result;
}

void clearFileCache(FileCache& cache) {
  std::lock_guard<std::mutex> hold(cache.lock);
  auto once = [](const StatResult& stat) { return stat.ok && stat.status.kind == FileKind::Other; };
  for (auto it = cache.stats.begin(); it != cache.stats.end();) {
    std::shared_ptr<FileCache::StatEntry> entry = it->second;
    std::lock_guard<std::mutex> holdEntry(entry->lock);
    it = entry->done && once(entry->result) ? std::next(it) : cache.stats.erase(it);
  }
  for (auto it = cache.texts.begin(); it != cache.texts.end();) {
    std::shared_ptr<FileCache::TextEntry> entry = it->second;
    std::lock_guard<std::mutex> holdEntry(entry->lock);
    const FileText& text = entry->result.text;
    it = entry->done && text && !text->regular ? std::next(it) : cache.texts.erase(it);
  }
  cache.mapped.clear();
}

bool mappedFilesUnchanged(FileCache& cache, std::string* changed) {
  std::vector<FileText> mapped;
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    mapped = cache.mapped;
  }
  for (const FileText& text : mapped) {
    // A mapped file is read as it is on disk while it is in use, so a change in that time
    // would have mixed old and new bytes, or cut the text short.
    FileStatus now;
    if (!statFile(text->path, &now) || static_cast<size_t>(now.size) != text->size ||
        now.modifiedNanos != text->modifiedNanos) {
      *changed = text->path;
      return false;
    }
  }
  return true;
}
