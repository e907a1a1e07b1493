#include "batch/batch_record.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <vector>

#include "page/output_file.h"
#include "text/digest.h"
#include "text/page_error.h"
#include "text/read_file.h"
#include "text/record_fields.h"
#include "text/strings.h"

const char kBatchRecordHeader[] = "# velmora: what this batch made, and what from\n";

namespace {

// The file is written anew once it holds more than twice as many lines as records that count,
// and more than this many lines: a small record is never rewritten, however many lines are old.
const size_t kRewriteAfterLines = 1000;

void appendNumber(uint64_t n, std::string* out) {
  out->push_back('\t');
  *out += std::to_string(n);
}

bool parseNumber(std::string_view field, uint64_t* n) {
  if (field.empty() || field.size() > 20) return false;
  uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  *n = value;
  return true;
}

bool parseSigned(std::string_view field, int64_t* n) {
  uint64_t value;
  if (!parseNumber(field, &value) || value > static_cast<uint64_t>(INT64_MAX)) return false;
  *n = static_cast<int64_t>(value);
  return true;
}

// The fields of a line, apart by TABs: no record line has more than kMostFields.
const size_t kMostFields = 12;
struct Fields {
  std::string_view at[kMostFields + 1];
  size_t count = 0;
  size_t size() const { return count; }
  const std::string_view& operator[](size_t i) const { return at[i]; }
  // Takes out the fields [from, to).
  void erase(size_t from, size_t to) {
    for (size_t i = to; i < count; ++i) at[from + i - to] = at[i];
    count -= to - from;
  }
};

// Splits a line at its TABs; a line of more fields than any record gets kMostFields + 1.
Fields fieldsOf(std::string_view line) {
  Fields fields;
  size_t start = 0;
  while (fields.count <= kMostFields) {
    size_t tab = line.find('\t', start);
    fields.at[fields.count++] =
        line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

// What one part of the record's text holds, read apart from the other parts: its records of
// files in the order of their lines, its folder lines, and the texts its escapes stand for.
struct RecordPart {
  std::vector<std::pair<std::string_view, RecordedFile>> files;
  std::vector<std::pair<std::string_view, std::pair<bool, std::string_view>>> folders;
  /// The texts that its escapes stand for; the other views name the record's text.
  std::deque<std::string> decoded;
  size_t lines = 0;

  // The text of a field: false when its escapes are damaged.
  bool text(std::string_view field, std::string_view* text) {
    return recordFieldView(field, &decoded, text);
  }
};

// Takes one line into `part`: false when it is no record (a line of another version, or one that
// is damaged), which is then passed over.
bool parseLine(std::string_view line, RecordPart* part) {
  Fields f = fieldsOf(line);
  if (f[0].size() != 1 || f.size() < 2) return false;
  std::string_view first;
  if (!part->text(f[1], &first)) return false;
  RecordedFile file;
  switch (f[0][0]) {
    case 'W':
      // (A page that lists pages has a twelfth field, the digest of the pages its lists found.)
      if ((f.size() != 11 && f.size() != 12) || f[4].size() != 16 || f[5].size() != 16 ||
          !parseHex(f[4].data(), &file.settings) || !parseHex(f[5].data(), &file.sources)) {
        return false;
      }
      if (f.size() == 12) {
        if (f[11].size() != 16 || !parseHex(f[11].data(), &file.lists)) return false;
        f.erase(11, 12);
      }
      f.erase(4, 6);
      file.kind = RecordedFile::Page;
      [[fallthrough]];
    case 'D':
      if (f.size() != 9 || !part->text(f[2], &file.batch) || !part->text(f[3], &file.origin) ||
          !parseNumber(f[4], &file.identity.device) || !parseNumber(f[5], &file.identity.index) ||
          !parseSigned(f[6], &file.size) || !parseSigned(f[7], &file.modifiedNanos) ||
          !part->text(f[8], &file.path)) {
        return false;
      }
      if (f[0][0] == 'D') file.kind = RecordedFile::DepFile;
      break;
    case 'P':
      // (A fourth field names the run that wrote it.)
      if ((f.size() != 3 && f.size() != 4) || !part->text(f[2], &file.batch)) {
        return false;
      }
      file.kind = RecordedFile::Pending;
      break;
    case 'X':
      if (f.size() != 2) return false;
      file.kind = RecordedFile::Gone;
      break;
    case 'F':
    case 'G': {
      std::string_view batch;
      if (f.size() != 3 || !part->text(f[2], &batch)) return false;
      part->folders.push_back({first, {f[0][0] == 'F', batch}});
      return true;
    }
    default:
      return false;
  }
  part->files.emplace_back(first, file);
  return true;
}

// A copy of `text` kept in `texts`.
std::string_view keepText(BlockArena<char>* texts, std::string_view text) {
  Span<char> room = texts->take(text.size());
  std::copy(text.begin(), text.end(), room.begin());
  return std::string_view(room.begin(), room.size());
}

// Reads the record lines of the `size` bytes at `text` into `part`. A line with no line feed
// after it is no record (a run was killed while writing it).
void parsePart(const char* text, size_t size, RecordPart* part) {
  const char* at = text;
  const char* end = text + size;
  // A line a record at most: the part's list never grows on the way.
  part->files.reserve(static_cast<size_t>(std::count(text, end, '\n')));
  while (at < end) {
    const char* feed = static_cast<const char*>(memchr(at, '\n', static_cast<size_t>(end - at)));
    if (!feed) break;
    std::string_view line(at, static_cast<size_t>(feed - at));
    if (line.empty() || line[0] != '#') {
      ++part->lines;
      if (!line.empty() && line.back() != '\r') parseLine(line, part);
    }
    at = feed + 1;
  }
}

// A record this long is read in parts side by side.
const size_t kPartSize = 256 * 1024;

// Takes the record lines of `text` into `record`, a later line for a file in place of an earlier
// one: the parts of a long text are read side by side (by `sideBySide`, when given), then taken
// in order. Returns how many lines there were, comments aside.
size_t parseRecords(const char* text, size_t size, BatchRecord* record,
                    const SideBySide* sideBySide = nullptr) {
  // Parts that end after a line feed: no line is split.
  std::vector<size_t> starts{0};
  if (sideBySide) {
    for (size_t at = kPartSize; at < size; at += kPartSize) {
      const void* feed = memchr(text + std::max(at, starts.back()), '\n', size - at);
      if (!feed) break;
      size_t next = static_cast<size_t>(static_cast<const char*>(feed) - text) + 1;
      if (next < size && next > starts.back()) starts.push_back(next);
    }
  }
  starts.push_back(size);
  std::vector<RecordPart> parts(starts.size() - 1);
  auto parse = [&](size_t k) { parsePart(text + starts[k], starts[k + 1] - starts[k], &parts[k]); };
  if (parts.size() > 1) {
    (*sideBySide)(parts.size(), parse);
  } else {
    parse(0);
  }
  size_t lines = 0, files = record->files.size();
  for (const RecordPart& part : parts) files += part.files.size();
  record->files.reserve(files);
  // What the table needs of the text is kept apart from it, so that the text can go: a name
  // and a path a line, and each batch and origin once for the lines one after another that
  // share it.
  std::string_view lastBatch, lastOrigin;
  auto share = [record](std::string_view value, std::string_view* last) {
    if (last->data() == nullptr || *last != value) *last = keepText(&record->texts, value);
    return *last;
  };
  for (RecordPart& part : parts) {
    lines += part.lines;
    for (const auto& file : part.files) {
      RecordedFile kept = file.second;
      kept.path = keepText(&record->texts, kept.path);
      kept.batch = share(kept.batch, &lastBatch);
      kept.origin = share(kept.origin, &lastOrigin);
      uint32_t at = record->files.indexOf(file.first);
      if (at == record->files.kNone) {
        record->files.emplace(keepText(&record->texts, file.first), kept);
      } else {
        record->files.valueAt(at) = kept;
      }
    }
    for (const auto& folder : part.folders) {
      record->folders[std::string(folder.first)] = {folder.second.first,
                                                    std::string(folder.second.second)};
    }
  }
  return lines;
}

// The record line of `file`.
void appendLine(const std::string_view& key, const RecordedFile& file, std::string* out) {
  out->push_back(static_cast<char>(file.kind));
  appendRecordField(key, out);
  if (file.kind != RecordedFile::Gone) appendRecordField(file.batch, out);
  if (file.kind == RecordedFile::Page || file.kind == RecordedFile::DepFile) {
    appendRecordField(file.origin, out);
  }
  if (file.kind == RecordedFile::Page) {
    out->push_back('\t');
    appendHex(file.settings, out);
    out->push_back('\t');
    appendHex(file.sources, out);
  }
  if (file.kind == RecordedFile::Page || file.kind == RecordedFile::DepFile) {
    appendNumber(file.identity.device, out);
    appendNumber(file.identity.index, out);
    appendNumber(static_cast<uint64_t>(file.size), out);
    appendNumber(static_cast<uint64_t>(file.modifiedNanos), out);
    appendRecordField(file.path, out);
  }
  if (file.kind == RecordedFile::Page && file.lists != 0) {
    out->push_back('\t');
    appendHex(file.lists, out);
  }
  out->push_back('\n');
}

void appendFolderLine(const std::string& path, bool made, const std::string& batch,
                      std::string* out) {
  out->push_back(made ? 'F' : 'G');
  appendRecordField(path, out);
  appendRecordField(batch, out);
  out->push_back('\n');
}

// Keeps `text` for as long as the record: the views of its tables point into it.
std::string_view kept(BatchRecord* record, const std::string& text) {
  record->added.push_back(text);
  return record->added.back();
}

bool readRecordFile(FileSystem& fileSystem, BatchRecord* record, std::string* warning,
                    const SideBySide* sideBySide = nullptr) {
  FileStatus status;
  std::string reason;
  if (!fileSystem.stat(record->file, &status, &reason)) {
    // None yet: whatever the file holds later was added since.
    record->readWhole = true;
    record->readAbsent = true;
    return false;
  }
  if (status.kind != FileKind::Regular) {
    // A FIFO would be waited on for ever, and a device read without end.
    if (warning) *warning = "the record " + displayPath(record->file) + " is no regular file";
    return false;
  }
  size_t size = static_cast<size_t>(status.size);
  std::unique_ptr<char[]> text;
  if (fileSystem.readWholeFile(record->file, true, size, &text, &size, &reason) !=
      ReadOutcome::Read) {
    return false;
  }
  record->cutShort = size > 0 && text[size - 1] != '\n';
  record->readWhole = true;
  record->readIdentity = status.identity;
  record->readSize = size;
  // What the table needs of the text is kept apart from it: the rest goes.
  record->lines = parseRecords(text.get(), size, record, sideBySide);
  return true;
}

// Replaces the file with one line per file and folder that counts: what is there now (other runs
// may have appended since this run read it) with this run's records over it. A run that appends
// between the reading here and the replacement loses its records: a window of a few milliseconds,
// in a run that rewrites the file once in many; a page whose record is lost is dated by its files.
bool rewriteRecord(FileSystem& fileSystem, const BatchRecord& record, size_t* lines,
                   std::string* reason) {
  BatchRecord now;
  now.file = record.file;
  readRecordFile(fileSystem, &now, nullptr);
  parseRecords(record.appended.data(), record.appended.size(), &now);
  std::vector<const FlatTable<std::string_view, RecordedFile>::Record*> files;
  for (const auto& entry : now.files.records()) {
    if (entry.value.kind != RecordedFile::Gone) files.push_back(&entry);
  }
  std::sort(files.begin(), files.end(),
            [](const auto* a, const auto* b) { return a->name < b->name; });
  std::string text = kBatchRecordHeader;
  for (const auto* entry : files) appendLine(entry->name, entry->value, &text);
  *lines = files.size();
  for (const auto& folder : now.folders) {
    if (!folder.second.first) continue;
    appendFolderLine(folder.first, true, folder.second.second, &text);
    ++*lines;
  }
  try {
    OutputFile file;
    file.open(fileSystem, examineOutput(fileSystem, record.file), record.file);
    file.requireOpen("can not create");
    writeOutput(file.sink, text);
    file.finish("can not write", false);
    file.commit("can not write");
  } catch (const PageError& error) {
    *reason = error.message + (error.why.empty() ? "" : "\n" + error.why);
    return false;
  }
  return true;
}

}  // namespace

std::string recordFileOf(const std::string& batchPath, const std::string& startFolder) {
  const char kName[] = ".velmora-state";
  if (batchPath == "-") return startFolder.empty() ? kName : startFolder + "\\" + kName;
  std::string::size_type slash = batchPath.find_last_of("/\\");
  return (slash == std::string::npos ? "" : batchPath.substr(0, slash + 1)) + kName;
}

std::string recordedBatchName(const std::string& batchPath, const std::string& workFolder) {
  if (batchPath == "-") return "-";
  std::string::size_type slash = batchPath.find_last_of("/\\");
  return (slash == std::string::npos ? batchPath : batchPath.substr(slash + 1)) + " in " +
         workFolder;
}

BatchRecord readBatchRecord(FileSystem& fileSystem, const std::string& file, std::string* warning,
                            const SideBySide* sideBySide) {
  BatchRecord record;
  record.file = file;
  // The moment it began, where its memory lies and how many records the process read before:
  // no two runs at once share all three.
  static std::atomic<uint64_t> readBefore{0};
  char here = 0;
  appendHex(static_cast<uint64_t>(fileSystem.now()), &record.runName);
  appendHex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&here)), &record.runName);
  appendHex(readBefore++, &record.runName);
  readRecordFile(fileSystem, &record, warning, sideBySide);
  return record;
}

const RecordedFile* recordedFile(const BatchRecord& record, std::string_view key) {
  const RecordedFile* file = record.files.find(key);
  return file && file->kind != RecordedFile::Gone ? file : nullptr;
}

namespace {

// Records `file` for `key`, unless that is what the record says already.
void setRecord(BatchRecord* record, const std::string& key, RecordedFile file) {
  const RecordedFile* known = record->files.find(key);
  if (known && known->kind == file.kind && known->settings == file.settings &&
      known->sources == file.sources && known->lists == file.lists &&
      known->identity == file.identity && known->size == file.size &&
      known->modifiedNanos == file.modifiedNanos && known->path == file.path &&
      known->batch == file.batch && known->origin == file.origin) {
    return;
  }
  std::string_view name = known ? std::string_view() : kept(record, key);
  appendLine(key, file, &record->appended);
  ++record->appendedLines;
  record->files.set(known ? key : name, file);
}

}  // namespace

void recordPending(BatchRecord* batchRecord, const std::string& key, const std::string& batch) {
  RecordedFile file;
  file.kind = RecordedFile::Pending;
  const RecordedFile* known = batchRecord->files.find(key);
  file.batch = known && known->batch == batch ? known->batch : kept(batchRecord, batch);
  size_t before = batchRecord->appended.size();
  setRecord(batchRecord, key, file);
  // Named after the run, so that it can tell its own lines from those of others.
  if (batchRecord->appended.size() > before && !batchRecord->runName.empty()) {
    batchRecord->appended.pop_back();
    appendRecordField(batchRecord->runName, &batchRecord->appended);
    batchRecord->appended.push_back('\n');
  }
}

namespace {

bool hasPath(const RecordedFile& file) {
  return file.kind == RecordedFile::Page || file.kind == RecordedFile::DepFile;
}

// Indexes the files that count by their paths, once.
void indexPaths(BatchRecord* record) {
  if (record->pathsIndexed) return;
  record->pathsIndexed = true;
  const auto& files = record->files.records();
  record->byPath.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (hasPath(files[i].value)) record->byPath[files[i].value.path] = static_cast<uint32_t>(i);
  }
}

}  // namespace

void recordWritten(BatchRecord* batchRecord, const std::string& key, RecordedFile file,
                   const std::string& path, const std::string& batch, const std::string& origin) {
  const RecordedFile* known = batchRecord->files.find(key);
  if (!known || !hasPath(*known)) {
    // A key the record holds no file of (none, or only this run's word that it is about to make
    // one): another key's record of the same path is one of the file that was there before (its
    // folder made anew, or moved away), which no batch writes now.
    indexPaths(batchRecord);
    auto before = batchRecord->byPath.find(path);
    if (before != batchRecord->byPath.end()) {
      const auto& other = batchRecord->files.records()[before->second];
      if (hasPath(other.value) && other.value.path == path && other.name != key) {
        recordGone(batchRecord, std::string(other.name));
      }
    }
  }
  file.path = known && known->path == path ? known->path : kept(batchRecord, path);
  file.batch = known && known->batch == batch ? known->batch : kept(batchRecord, batch);
  file.origin = known && known->origin == origin ? known->origin : kept(batchRecord, origin);
  setRecord(batchRecord, key, file);
  if (batchRecord->pathsIndexed) {
    batchRecord->byPath[file.path] = batchRecord->files.indexOf(key);
  }
}

void recordClaimed(BatchRecord* batchRecord, const std::string& key, RecordedFile file,
                   const std::string& path, const std::string& batch, const std::string& origin) {
  // Recorded as any other, then its line moved aside, to be appended only if no other run
  // recorded the page meanwhile.
  size_t before = batchRecord->appended.size();
  size_t lines = batchRecord->appendedLines;
  recordWritten(batchRecord, key, file, path, batch, origin);
  batchRecord->claimed.append(batchRecord->appended, before, std::string::npos);
  batchRecord->appended.resize(before);
  batchRecord->appendedLines = lines;
}

void recordGone(BatchRecord* batchRecord, const std::string& key) {
  if (!recordedFile(*batchRecord, key)) return;
  setRecord(batchRecord, key, RecordedFile());
}

void recordFolder(BatchRecord* batchRecord, const std::string& path, bool made,
                  const std::string& batch) {
  auto known = batchRecord->folders.find(path);
  if (known != batchRecord->folders.end() ? known->second.first == made : !made) return;
  batchRecord->folders[path] = {made, batch};
  appendFolderLine(path, made, batch, &batchRecord->appended);
  ++batchRecord->appendedLines;
}

namespace {

// The keys of the records that other runs added to the file since `record` read it; false when
// that cannot be told (the file was written anew, or cannot be read).
bool keysAddedSince(FileSystem& fileSystem, const BatchRecord& record,
                    std::set<std::string>* keys) {
  FileStatus status;
  if (!fileSystem.stat(record.file, &status, nullptr)) return record.readWhole && record.readAbsent;
  if (!record.readWhole || (!record.readAbsent && !(status.identity == record.readIdentity)) ||
      static_cast<size_t>(status.size) < record.readSize) {
    return false;
  }
  std::unique_ptr<char[]> text;
  size_t size = static_cast<size_t>(status.size);
  if (fileSystem.readWholeFile(record.file, true, size, &text, &size, nullptr) !=
          ReadOutcome::Read ||
      size < record.readSize) {
    return false;
  }
  RecordPart part;
  const char* at = text.get() + record.readSize;
  const char* end = text.get() + size;
  std::string own = "\t" + record.runName;
  while (at < end) {
    const char* feed = static_cast<const char*>(memchr(at, '\n', static_cast<size_t>(end - at)));
    if (!feed) break;
    std::string_view line(at, static_cast<size_t>(feed - at));
    at = feed + 1;
    // This run's own lines: those that say it is about to make a page.
    if (!record.runName.empty() && line.size() > own.size() && line[0] == 'P' &&
        line.substr(line.size() - own.size()) == own) {
      continue;
    }
    part.files.clear();
    if (parseLine(line, &part) && !part.files.empty())
      keys->insert(std::string(part.files[0].first));
  }
  return true;
}

// True when the file's last line has no line feed (a run was killed while appending it).
bool endsCutShort(FileSystem& fileSystem, const std::string& file) {
  FileStatus status;
  std::unique_ptr<char[]> text;
  size_t size = 0;
  if (!fileSystem.stat(file, &status, nullptr) ||
      fileSystem.readWholeFile(file, true, static_cast<size_t>(status.size), &text, &size,
                               nullptr) != ReadOutcome::Read) {
    return false;
  }
  return size > 0 && text[size - 1] != '\n';
}

// The records that a file written anew keeps: those of files gone (their folder made anew, or
// their line no longer in the batch) are left out.
size_t countingRecords(const BatchRecord& record) {
  size_t counting = record.folders.size();
  for (const auto& entry : record.files.records()) {
    if (entry.value.kind != RecordedFile::Gone) ++counting;
  }
  return counting;
}

// Moves the claims that no other run contradicts since the record was read to what is appended.
void keepUncontradictedClaims(FileSystem& fileSystem, BatchRecord* record) {
  if (record->claimed.empty()) return;
  std::set<std::string> others;
  if (keysAddedSince(fileSystem, *record, &others)) {
    RecordPart part;
    size_t at = 0;
    while (at < record->claimed.size()) {
      size_t end = record->claimed.find('\n', at) + 1;
      std::string_view line(record->claimed.data() + at, end - 1 - at);
      part.files.clear();
      if (parseLine(line, &part) && !part.files.empty() &&
          !others.count(std::string(part.files[0].first))) {
        record->appended.append(record->claimed, at, end - at);
        ++record->appendedLines;
      }
      at = end;
    }
  }
  record->claimed.clear();
}

}  // namespace

bool writeBatchRecord(FileSystem& fileSystem, BatchRecord* record, std::string* reason) {
  keepUncontradictedClaims(fileSystem, record);
  if (record->appended.empty()) return true;
  size_t lines = record->lines + record->appendedLines;
  bool written;
  if (lines > kRewriteAfterLines && lines >= 2 * countingRecords(*record)) {
    size_t kept = 0;
    written = rewriteRecord(fileSystem, *record, &kept, reason);
    if (written) {
      // The file holds one line a file now: it is appended to again for long.
      record->lines = kept;
      record->appendedLines = 0;
    }
  } else {
    // One write: runs appending at once each add whole lines. A line cut short is closed, as no
    // record, rather than joined to this run's first line.
    // A line seen cut short while the record was read may have been one that another run was
    // appending then: it is looked at again.
    if (record->cutShort) record->cutShort = endsCutShort(fileSystem, record->file);
    std::string text = record->cutShort ? "\r\n" + record->appended : record->appended;
    written = fileSystem.appendToFile(record->file, kBatchRecordHeader, text, reason);
  }
  if (written) {
    record->lines += record->appendedLines;
    record->cutShort = false;
    record->appended.clear();
    record->appendedLines = 0;
  }
  return written;
}
