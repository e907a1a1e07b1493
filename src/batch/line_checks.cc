#include "batch/line_checks.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/parallel_lines.h"
#include "page/written_files.h"
#include "text/shown_text.h"

namespace {

constexpr size_t kNoLine = static_cast<size_t>(-1);

// The refusal of each line that writes a file an earlier line writes: the later lines fail
// before anything is written. Two spellings of one file are one file ("a.html", "./a.html",
// "sub/../a.html", a link to it, and where the system says so "A.html"). A line whose
// dependency file is its own page is refused as a run of its own is.
void findDuplicateFiles(BatchPlan& plan) {
  // The index of the line that writes it first, by the key the line's plan holds.
  FlatTable<std::string_view, size_t>& firstLine = plan.writtenKeys;
  firstLine = FlatTable<std::string_view, size_t>();
  plan.keyedLines = plan.lines.size();
  firstLine.reserve(plan.lines.size() + plan.lines.size() / 4);
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    PlannedLine& line = plan.lines[i];
    for (size_t w = 0; w < line.written.size(); ++w) {
      std::pair<uint32_t, bool> found = firstLine.emplace(line.written[w].key, i);
      if (found.second || !line.refusal.empty()) continue;
      size_t first = firstLine.records()[found.first].value;
      line.refusal = first == i ? std::string(kDepFileIsInput)
                                : "output file " + displayPath(std::string(line.written[w].path)) +
                                      " is written by line " +
                                      std::to_string(plan.lines[first].line.number) +
                                      " of the batch already";
    }
  }
}

// True when the paths `a` and `b` name one file now.
bool sameFileNow(FileSystem& fileSystem, const std::string& a, const std::string& b) {
  FileStatus first, second;
  return fileSystem.stat(a, &first, nullptr) &&
         fileSystem.stat(nativePath(convertedPath(b)), &second, nullptr) &&
         first.identity == second.identity;
}

// The message for a line whose output or dependency file is a file that a line reads.
const char* writtenFileMessage(const PlannedLine& line, size_t write) {
  return line.writesDepFile && write + 1 == line.written.size() ? kDepFileIsInput : kOutputIsInput;
}

// Lists the files that every line writes (the lines still to be refused among them), with
// the index of each line's first file in the table.
std::vector<size_t> listWrittenFiles(BatchPlan& plan) {
  WrittenFileTable& table = plan.written;
  table = WrittenFileTable();
  size_t files = 0;
  for (const PlannedLine& line : plan.lines) files += line.written.size();
  table.byKey.reserve(files);
  table.files.reserve(files);
  table.byIdentity.reserve(files);
  std::vector<size_t> firstFile(plan.lines.size() + 1);
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    const PlannedLine& line = plan.lines[i];
    firstFile[i] = table.files.size();
    for (size_t w = 0; w < line.written.size(); ++w) {
      const PlannedWrite& planned = line.written[w];
      WrittenFile written;
      written.line = line.line.number;
      if (planned.exists) written.identity = planned.status.identity;
      written.message = writtenFileMessage(line, w);
      written.path = line.written[w].path;
      size_t index = table.files.size();
      table.files.push_back(std::move(written));
      if (planned.exists) table.byIdentity.emplace(planned.status.identity, index);
      table.byKey.emplace(readKeyOf(line, w), index);
      if (planned.hasFolder) table.folders.insert(planned.folder);
    }
  }
  firstFile[plan.lines.size()] = table.files.size();
  return firstFile;
}

// The written file (its index in the plan's table) that `read` names, by key or as one file
// under two names; kNoLine for none.
size_t writtenFileNamed(BatchPlan& plan, const KnownFile& read) {
  const WrittenFileTable& table = plan.written;
  const size_t* found = table.byKey.find(fileKeyOf(read));
  if (!found && read.exists) {
    found = table.byIdentity.find(read.status.identity);
    if (found && !sameFileNow(plan.fileSystem, std::string(table.files[*found].path),
                              std::string(read.path))) {
      found = nullptr;
    }
  }
  return found ? *found : kNoLine;
}

// The written file (its index in the plan's table) that the line `reader` reads as `read`, when
// it is another line's: by the key of its folder and name, or as one file under two names by
// identity (a plan kept between rounds may hold an identity that the system has given to another
// file since, so the two are looked at again).
size_t writtenFileRead(BatchPlan& plan, const KnownFile& read, const std::vector<uint32_t>& writer,
                       size_t reader) {
  size_t found = writtenFileNamed(plan, read);
  // A line's own inputs are checked as a page alone checks them.
  return found != kNoLine && writer[found] != reader ? found : kNoLine;
}

// Refuses each line that writes a file that another line's command line names to read (naming
// the first line that reads it): the lines look up what they read among what the lines write,
// side by side. Then takes the files of every refused line out of the table of written files: a
// refused line writes nothing, so its files may be read.
void refuseWrittenInputs(BatchPlan& plan, const std::vector<size_t>& firstFile,
                         LineWorkers& workers) {
  WrittenFileTable& table = plan.written;
  std::vector<uint32_t> writer(table.files.size());
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    for (size_t k = firstFile[i]; k < firstFile[i + 1]; ++k) writer[k] = static_cast<uint32_t>(i);
  }
  std::unique_ptr<std::atomic<size_t>[]> firstReader(new std::atomic<size_t>[table.files.size()]);
  for (size_t k = 0; k < table.files.size(); ++k) firstReader[k].store(kNoLine);
  auto readBy = [&](size_t file, size_t reader) {
    size_t before = firstReader[file].load();
    while (reader < before && !firstReader[file].compare_exchange_weak(before, reader)) {
    }
  };
  forEachLine(workers, plan.lines.size(), [&](size_t i, size_t) {
    for (const KnownFile& read : plan.lines[i].inputs) {
      size_t file = writtenFileRead(plan, read, writer, i);
      if (file != kNoLine) readBy(file, i);
    }
  });
  // A file of the common options is read first by the first line that names it.
  for (size_t c = 0; c < plan.commonRead.size() && c < 64; ++c) {
    size_t first = 0;
    while (first < plan.lines.size() && (plan.lines[first].common >> c & 1) == 0) ++first;
    if (first == plan.lines.size()) continue;
    size_t file = writtenFileRead(plan, plan.commonRead[c], writer, first);
    if (file != kNoLine) readBy(file, first);
  }
  forEachLine(workers, plan.lines.size(), [&](size_t i, size_t) {
    PlannedLine& line = plan.lines[i];
    if (!line.refusal.empty()) return;
    for (size_t k = firstFile[i]; k < firstFile[i + 1]; ++k) {
      size_t reader = firstReader[k].load();
      if (reader == kNoLine) continue;
      size_t w = k - firstFile[i];
      line.refusal =
          std::string(writtenFileMessage(line, w)) + "\n" +
          hintLine("line " + std::to_string(plan.lines[reader].line.number) +
                   " of the batch reads " + displayPath(std::string(line.written[w].path)));
      return;
    }
  });
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    if (plan.lines[i].refusal.empty()) continue;
    for (size_t k = firstFile[i]; k < firstFile[i + 1]; ++k) {
      const size_t* byIdentity = table.byIdentity.find(table.files[k].identity);
      if (byIdentity && *byIdentity == k) table.byIdentity.erase(table.files[k].identity);
      FileKey key = readKeyOf(plan.lines[i], k - firstFile[i]);
      const size_t* byKey = table.byKey.find(key);
      if (byKey && *byKey == k) table.byKey.erase(key);
    }
  }
}

// True when some line from `from` on writes a file that a line writes before it (or it writes
// itself), the keys of those it writes added to plan.writtenKeys.
bool addedWritesTwice(BatchPlan& plan, size_t from) {
  bool twice = false;
  for (size_t i = from; i < plan.lines.size(); ++i) {
    const PlannedLine& line = plan.lines[i];
    for (const PlannedWrite& written : line.written) {
      twice = !plan.writtenKeys.emplace(written.key, i).second || twice;
    }
  }
  plan.keyedLines = plan.lines.size();
  return twice;
}

// Adds the files that the lines from `from` on write to the table of written files: the index
// of the first one added.
size_t addWrittenFiles(BatchPlan& plan, size_t from, std::vector<size_t>* writers) {
  WrittenFileTable& table = plan.written;
  size_t first = table.files.size();
  for (size_t i = from; i < plan.lines.size(); ++i) {
    const PlannedLine& line = plan.lines[i];
    for (size_t w = 0; w < line.written.size(); ++w) {
      const PlannedWrite& planned = line.written[w];
      WrittenFile written;
      written.line = line.line.number;
      if (planned.exists) written.identity = planned.status.identity;
      written.message = writtenFileMessage(line, w);
      written.path = planned.path;
      size_t index = table.files.size();
      table.files.push_back(std::move(written));
      writers->push_back(i);
      if (planned.exists) table.byIdentity.emplace(planned.status.identity, index);
      table.byKey.emplace(readKeyOf(line, w), index);
      if (planned.hasFolder) table.folders.insert(planned.folder);
    }
  }
  return first;
}

}  // namespace

void checkAddedLines(BatchPlan& plan, size_t from, LineWorkers& workers) {
  bool earlierRefused = plan.keyedLines != from;
  for (size_t i = 0; i < from && !earlierRefused; ++i) {
    earlierRefused = !plan.lines[i].refusal.empty();
  }
  if (earlierRefused || addedWritesTwice(plan, from)) {
    checkLines(plan, workers);
    return;
  }
  for (size_t i = from; i < plan.lines.size(); ++i) plan.lines[i].refusal.clear();
  std::vector<size_t> writers;
  const size_t firstAdded = addWrittenFiles(plan, from, &writers);
  // A line reads a file that another line writes: one of the lines before `from` reads what an
  // added one writes, or an added one reads what any other line writes.
  std::atomic<bool> conflict(false);
  forEachLine(workers, plan.lines.size(), [&](size_t i, size_t) {
    for (const KnownFile& read : plan.lines[i].inputs) {
      if (conflict.load(std::memory_order_relaxed)) return;
      size_t file = writtenFileNamed(plan, read);
      if (file == kNoLine || (i < from && file < firstAdded)) continue;
      if (file < firstAdded || writers[file - firstAdded] != i) conflict.store(true);
    }
  });
  for (size_t c = 0; c < plan.commonRead.size() && !conflict.load(); ++c) {
    size_t file = writtenFileNamed(plan, plan.commonRead[c]);
    if (file != kNoLine && file >= firstAdded) conflict.store(true);
  }
  if (conflict.load()) {
    checkLines(plan, workers);
    return;
  }
  plan.shared->written = &plan.written;
}

void checkLines(BatchPlan& plan, LineWorkers& workers) {
  for (PlannedLine& line : plan.lines) line.refusal.clear();
  std::vector<size_t> firstFile;
  // The tables that do not need each other are built side by side.
  forEachLine(workers, 2, [&](size_t task, size_t) {
    if (task == 0) findDuplicateFiles(plan);
    if (task == 1) firstFile = listWrittenFiles(plan);
  });
  refuseWrittenInputs(plan, firstFile, workers);
  plan.shared->written = &plan.written;
}

void noteWrittenAgain(BatchPlan& plan, size_t i) {
  PlannedLine& line = plan.lines[i];
  if (!line.refusal.empty()) return;
  WrittenFileTable& table = plan.written;
  for (size_t w = 0; w < line.written.size(); ++w) {
    FileStatus status;
    if (!plan.fileSystem.stat(std::string(line.written[w].path), &status, nullptr)) continue;
    // What the tables are built from when the lines are checked again.
    line.written[w].exists = true;
    line.written[w].status = status;
    const size_t* byKey = table.byKey.find(readKeyOf(line, w));
    if (!byKey) continue;
    size_t index = *byKey;
    WrittenFile& written = table.files[index];
    if (written.identity == status.identity) continue;
    // The identity it had is free for the system to give to another file.
    const size_t* old = table.byIdentity.find(written.identity);
    if (old && *old == index) table.byIdentity.erase(written.identity);
    written.identity = status.identity;
    table.byIdentity.set(status.identity, index);
  }
}
