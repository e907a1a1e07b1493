// What batches made, kept beside their batch files (one record for the batch files of a folder):
// for each file their lines wrote (a page or a copy, a dependency file), by the key of the
// written file, which batch file wrote it, what it was made with (the digest of its settings,
// and of the files it was made from as they were) and what it was once written (its identity,
// size and date); the folders a batch made; and the pages about to be made with other settings,
// which stay to be made until a record of their making follows. A page is made again whenever it
// is not what a batch last wrote, or would be made from other settings or other files: what
// dates alone cannot tell. Runs append the records they change in one write, so that runs at once
// keep each other's; a file grown mostly of superseded records is written anew.
#ifndef VELMORA_BATCH_BATCH_RECORD_H_
#define VELMORA_BATCH_BATCH_RECORD_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "batch/line_store.h"
#include "paths/page_patterns.h"
#include "platform/file_system.h"
#include "text/flat_table.h"

/// The last record of one written file.
struct RecordedFile {
  enum Kind : char {
    Page = 'W',     ///< a page or a copy, as written
    DepFile = 'D',  ///< a dependency file, as written
    Pending = 'P',  ///< a page to be made with other settings: made again whatever its dates
    Gone = 'X',     ///< no longer a file of the batch
  };
  Kind kind = Gone;
  uint64_t settings = 0;  ///< of a page: the digest of its settings
  uint64_t sources = 0;   ///< of a page: the digest of what it was made from
  /// Of a page that lists pages: the digest of the batch's pages as its lists found them (see
  /// list_sets.h); 0 for none.
  uint64_t lists = 0;
  FileIdentity identity;  ///< of a page: what it was once written
  int64_t size = 0;
  int64_t modifiedNanos = 0;
  std::string_view path;    ///< where it was written (absolute), for a page and a dependency file
  std::string_view batch;   ///< the batch that wrote it (recordedBatchName)
  std::string_view origin;  ///< of a page or a dependency file: the pattern line that found it
};

/// The record as read, and what the run adds to it.
struct BatchRecord {
  std::string file;  ///< where it is kept
  FlatTable<std::string_view, RecordedFile> files;
  /// The folders a batch made (true) or let go (false), and which batch file made each.
  std::map<std::string, std::pair<bool, std::string>> folders;
  size_t lines = 0;               ///< the lines the file held when read, superseded ones too
  bool cutShort = false;          ///< its last line had no line feed (a run killed while writing)
  std::deque<std::string> added;  ///< the text of names and paths recorded since
  BlockArena<char> texts;         ///< what the views of `files` name, as read from the file
  std::string appended;           ///< the record lines added since reading, to be appended
  size_t appendedLines = 0;
  /// The records of pages found up to date by their dates alone (recordClaimed), to be appended
  /// unless another run recorded the same file since this run read the record.
  std::string claimed;
  /// Names this run in the lines it writes that say it is about to make a page.
  std::string runName;
  /// How the file was when read: its identity and size, for what others appended since.
  bool readWhole = false;
  bool readAbsent = false;  ///< there was no file
  FileIdentity readIdentity;
  size_t readSize = 0;
  /// The written files that count, by path (made when a file is first recorded under a key
  /// the record did not hold): a file recorded anew at a path that another key holds, as when
  /// the folder it is in was made anew, supersedes that key's record.
  std::unordered_map<std::string_view, uint32_t> byPath;
  bool pathsIndexed = false;
};

/// The name of the file that keeps the record of the batch file `batchPath`: ".velmora-state"
/// beside it; for standard input ("-"), in `startFolder` (the folder velmora was started in;
/// empty for the working folder).
std::string recordFileOf(const std::string& batchPath, const std::string& startFolder);

/// How the record names the batch of the batch file `batchPath` run in the folder `workFolder`
/// (absolute): its name in its folder, and the folder; "-" for standard input.
std::string recordedBatchName(const std::string& batchPath, const std::string& workFolder);

/// The record kept in `file`; empty when there is none. A file there that is no regular file
/// (a FIFO, say) is not read: `warning` says so. A long one is read in parts by `sideBySide`.
BatchRecord readBatchRecord(FileSystem& fileSystem, const std::string& file, std::string* warning,
                            const SideBySide* sideBySide = nullptr);

/// The last record of the written file `key`; null when there is none (or it is gone).
const RecordedFile* recordedFile(const BatchRecord& record, std::string_view key);

/// Records that the page `key` is about to be made by the batch file `batch` with other settings.
void recordPending(BatchRecord* record, const std::string& key, const std::string& batch);

/// Records the written file `key` as `file` says (its kind Page or DepFile), at `path`, written
/// by the batch `batch` from the pattern line `origin` (empty for a line without a pattern).
void recordWritten(BatchRecord* record, const std::string& key, RecordedFile file,
                   const std::string& path, const std::string& batch, const std::string& origin);

/// Records the page `key` that the run found up to date by its dates alone, with nothing
/// recorded of it, as made with its settings now (as recordWritten): unless another run has
/// recorded it since this run read the record, when the page may be one that run made with
/// other settings.
void recordClaimed(BatchRecord* record, const std::string& key, RecordedFile file,
                   const std::string& path, const std::string& batch, const std::string& origin);

/// Records that the file `key` is no longer a file of the batch.
void recordGone(BatchRecord* record, const std::string& key);

/// Records that the batch file `batch` made the folder `path` (absolute), or let it go.
void recordFolder(BatchRecord* record, const std::string& path, bool made,
                  const std::string& batch);

/// Adds the records made since reading to the file (appended, or the whole file written anew
/// atomically when most of its lines are superseded), and clears them; false with `reason` when
/// it cannot.
bool writeBatchRecord(FileSystem& fileSystem, BatchRecord* record, std::string* reason);

/// The first line of the record file.
extern const char kBatchRecordHeader[];

#endif  // VELMORA_BATCH_BATCH_RECORD_H_
