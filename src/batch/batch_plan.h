// A batch planned, before any page is made: its lines (a pattern line's pages each a line of
// its own), what each line writes and names to read as examined once, and the refusals of the
// lines that must not be made. Making takes a plan and the lines to make; a watch keeps the plan
// between rounds and plans again only what a change touches.
#ifndef VELMORA_BATCH_BATCH_PLAN_H_
#define VELMORA_BATCH_BATCH_PLAN_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "batch/batch_file.h"
#include "batch/batch_patterns.h"
#include "batch/batch_record.h"
#include "batch/line_store.h"
#include "page/output_file.h"
#include "page/page.h"
#include "page/settings.h"
#include "page/shared_inputs.h"
#include "platform/written_file.h"
#include "text/page_error.h"
#include "text/read_file.h"
#include "text/span.h"

class LineWorkers;

/// What planning found out about a file a line writes: its native path and its key as the
/// record and the check of two lines that write one file know it (views of the line's text),
/// whether it exists, what writing it replaces, and its folder (with its name, the key that
/// reads look it up by).
struct PlannedWrite {
  std::string_view path;
  std::string_view key;  ///< writtenFileKey
  bool exists = false;
  bool hasFolder = false;
  FileStatus status;  ///< when it exists
  FileIdentity folder;
  /// Of the output: the file writing it replaces, links followed, when that is not `path`.
  std::unique_ptr<std::string> target;
};

/// One page of the batch, as planned: what its arguments say before its page is made, the
/// files it writes (output and dependency file) and those its command line names to read, each
/// examined, and why it is refused, if it is.
struct PlannedLine {
  BatchLine line;        ///< its arguments (a pattern line's page: filled in)
  size_t fileLine = 0;   ///< the batch file's line it comes from, counting its pages only
  uint64_t id = 0;       ///< names the line for as long as the plan is kept
  bool scanned = false;  ///< the arguments are right
  bool writesOutput = false;
  bool writesDepFile = false;
  bool settingsChanged = false;  ///< made again whatever its dates: see BatchRecord
  /// What the record says of its page when it was made last, with its settings now: the page
  /// is made again unless it is still that.
  bool hasRecord = false;
  bool pending = false;                  ///< its page is to be recorded pending before it is made
  std::unique_ptr<PageError> scanError;  ///< when they are not, and the line could be read
  Span<PlannedWrite> written;            ///< the output, then the dependency file
  /// The files it names to read, but those of the common options: bit k of `common` says that
  /// the line names the k-th of those (BatchPlan::commonInputs).
  Span<KnownFile> inputs;
  uint64_t common = 0;
  uint64_t digest = 0;  ///< of its settings
  PageRecord record;
  /// What the record said of a page to be recorded pending (null for nothing): a page that
  /// fails keeps its older output, and so its older record.
  std::unique_ptr<RecordedFile> before;
  std::string refusal;  ///< why it must not be made: message, then its lines
};

/// Where the plan keeps its lines' files (`written`, `inputs`) and their texts.
using PlannedFiles = LineStore<PlannedWrite, KnownFile>;

/// What writing the output of `line` replaces, as planning examined it.
OutputTarget outputOf(const PlannedLine& line);

/// The key by which reads look up the w-th file that `line` writes.
FileKey readKeyOf(const PlannedLine& line, size_t w);

/// The pages that lists add to a batch (a part of an index, the page of a tag), each a line of
/// the plan after those of the batch file: the origin under which the record names each one
/// (by line id), and the origins of every line whose lists may add pages, so that a page they
/// add no longer is removed as a pattern line's page is.
struct AddedPages {
  std::unordered_map<uint64_t, std::string> origins;
  std::set<std::string> listOrigins;
};

/// A line of the batch file that may hold a pattern: its pages are found again when a folder it
/// searched changes.
struct PatternFileLine {
  size_t index = 0;  ///< among the batch file's lines (PlannedLine::fileLine)
  BatchLine line;
  /// The pattern line as the record names the pages it finds; empty when it holds none.
  std::string origin;
};

/// A batch as planned.
struct BatchPlan {
  BatchPlan(const Settings& commonOptions, std::string batchName, FileSystem& files);
  const Settings& common;
  std::string name;  ///< the batch file as messages name it
  FileSystem& fileSystem;
  std::string workFolder;   ///< -C, as given
  std::string startFolder;  ///< with -C: the folder velmora was started in
  std::string text;         ///< the batch file's text, which the lines view
  /// The lines of the batch file that may hold a pattern, in order (the others are a page each,
  /// as they stand: the plan's lines hold them).
  std::vector<PatternFileLine> patternLines;
  size_t fileLineCount = 0;        ///< the batch file's lines that are pages, patterns or not
  std::vector<PlannedLine> lines;  ///< the pages, in order
  /// What the lines know of their files, a store for each thread that plans lines.
  std::vector<std::unique_ptr<PlannedFiles>> files;
  std::vector<PatternSearch> searches;    ///< what the pattern lines searched
  std::vector<std::string> commonInputs;  ///< the files the common options name to read
  std::vector<KnownFile> commonRead;      ///< what planning found of each
  std::deque<std::string> commonPaths;    ///< what the paths of `commonRead` view
  WrittenFileTable written;               ///< the files the lines that are not refused write
  /// The key of each file that a line writes, with the first line that writes it, as the lines
  /// were last checked (the first `keyedLines` of them): what lines added later are checked by.
  FlatTable<std::string_view, size_t> writtenKeys;
  size_t keyedLines = 0;
  BatchRecord record;  ///< what the batch made last, and what from
  /// The folder the batch works in, absolute: the record names the files it wrote from there.
  std::string workAbsolute;
  std::string batchPath;     ///< the batch file, as -b names it
  std::string recordedName;  ///< the batch file, as the record names it (recordedBatchName)
  /// What the next making reads through: the files examined while planning, and the texts read.
  std::unique_ptr<SharedInputs> shared;
  uint64_t nextId = 1;
  AddedPages added;
};

/// The batch file's line `fileLine` when it may hold a pattern; null for one that holds none.
const PatternFileLine* patternLineAt(const BatchPlan& plan, size_t fileLine);

/// How the record names the pattern line that found the pages of the batch file's line
/// `fileLine`; empty for a line without a pattern.
const std::string& originOf(const BatchPlan& plan, size_t fileLine);

/// The origin under which the record names the page of `line`: its pattern line's, or for a
/// page that a list adds, its list's.
const std::string& recordOriginOf(const BatchPlan& plan, const PlannedLine& line);

/// Plans the lines `indexes` of the plan, added to it since it was planned (pages that lists
/// add); the lines are to be checked again then (line_checks.h).
void planAddedLines(BatchPlan& plan, const std::vector<size_t>& indexes, LineWorkers& workers);

/// Where a batch line stands, as its messages name it: FILE:LINE.
std::string linePlace(const BatchPlan& plan, const BatchLine& line);

/// Scans the arguments of `line` over the plan's common options into `settings`; throws their
/// error, having scanned them as far as it (the output is then named as far as the line says).
void scanLineSettings(const BatchPlan& plan, const PlannedLine& line, Settings* settings);

/// Reads the lines of the batch file's `text` (which the plan keeps) into `plan`: splits it
/// (from the threads of `workers` when it is long) and finds each pattern line's pages
/// (warnings about them go to `messages`).
void readBatchLines(BatchPlan& plan, std::string text, Messages& messages, LineWorkers& workers);

/// Plans the lines read: reads the settings record and examines every line's files, from the
/// threads of `workers`. The lines are then checked together (line_checks.h) before any is made.
void planBatchLines(BatchPlan& plan, LineWorkers& workers);

/// Plans again the pages of the batch file's lines `fileLines` (pattern lines whose folders
/// changed), keeping each page that is found again as it was; the pages they come to replace
/// theirs, and every line is to be checked again. Returns the ids of the pages that are new.
std::vector<uint64_t> replanPatternLines(BatchPlan& plan, const std::vector<size_t>& fileLines,
                                         Messages& messages, LineWorkers& workers);

/// Examines again the files that line `i` writes and names to read, through the plan's shared
/// inputs and `memo`: its page is to be made again, after they may have changed.
void examineLineAgain(BatchPlan& plan, size_t i, StatusMemo* memo);

/// Starts the shared inputs of a new making: every file is examined and read afresh.
void renewSharedInputs(BatchPlan& plan);

/// The native path `path` made absolute from the folder the batch works in, as the record
/// names the files the batch wrote.
std::string absoluteInBatch(const BatchPlan& plan, const std::string& path);

/// Adds what the plan's record gained to its file; warns when it cannot.
void writeRecord(BatchPlan& plan);

/// The key of the w-th file that `line` writes, as the record knows it: a file whose folder did
/// not exist when the line was planned is known by its path until then, and after it is written
/// by its folder as it is now (`folders` spares examining a folder twice).
std::string recordKeyOf(BatchPlan& plan, const PlannedLine& line, size_t w, FolderKeys* folders);

#endif  // VELMORA_BATCH_BATCH_PLAN_H_
