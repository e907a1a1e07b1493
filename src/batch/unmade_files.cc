#include "batch/unmade_files.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "text/messages.h"

namespace {

// The path as messages show it: from the folder the batch works in when it lies there.
std::string shownInBatch(const BatchPlan& plan, const std::string& path) {
  const std::string& work = plan.workAbsolute;
  if (!work.empty() && path.size() > work.size() + 1 && path.compare(0, work.size(), work) == 0 &&
      (path[work.size()] == '/' || path[work.size()] == '\\')) {
    return displayPath(path.substr(work.size() + 1));
  }
  return displayPath(path);
}

// True when every line of the batch could be read: a line in error makes files that are not
// known.
bool readWhole(const BatchPlan& plan) {
  for (const PlannedLine& line : plan.lines) {
    if (line.line.failed() || !line.scanned) return false;
  }
  return true;
}

// True when the file at `path` is still the one recorded as `recorded`.
bool unchangedSince(FileSystem& fileSystem, const RecordedFile& recorded, const std::string& path,
                    bool* exists) {
  FileStatus status;
  *exists = fileSystem.stat(path, &status, nullptr);
  if (!*exists || status.kind != FileKind::Regular) return false;
  if (recorded.kind == RecordedFile::DepFile) return status.size == recorded.size;
  return status.identity == recorded.identity && status.size == recorded.size &&
         status.modifiedNanos == recorded.modifiedNanos;
}

}  // namespace

void removeUnmadeFiles(BatchPlan& plan) {
  // A batch from standard input cannot be told from another one: it removes nothing; nor does
  // a batch of no pattern line and no list that adds pages, as nothing else finds its pages no
  // more.
  if (plan.recordedName == "-" || (plan.searches.empty() && plan.added.listOrigins.empty()) ||
      !readWhole(plan)) {
    return;
  }
  std::unordered_set<std::string> made;
  std::vector<std::string> outputs;
  FolderKeys keys;
  for (const PlannedLine& line : plan.lines) {
    for (size_t w = 0; w < line.written.size(); ++w) {
      made.insert(recordKeyOf(plan, line, w, &keys));
    }
    for (const PlannedWrite& written : line.written) {
      outputs.push_back(absoluteInBatch(plan, std::string(written.path)));
    }
  }
  std::unordered_set<std::string_view> written(outputs.begin(), outputs.end());
  std::vector<std::string> superseded;
  std::set<std::string> origins;
  for (const PatternFileLine& pattern : plan.patternLines) {
    if (!pattern.origin.empty()) origins.insert(pattern.origin);
  }
  origins.insert(plan.added.listOrigins.begin(), plan.added.listOrigins.end());
  std::vector<std::pair<std::string, RecordedFile>> gone;
  for (const auto& entry : plan.record.files.records()) {
    if (entry.value.kind == RecordedFile::Gone || made.count(std::string(entry.name))) continue;
    // Another batch's pages are its own business; and only a pattern line of the batch as it
    // is now finds its pages no more because their sources are gone (a line edited or taken
    // out may be in a batch file that lists only some of the pages, as make writes one).
    if (entry.value.batch != plan.recordedName) continue;
    // A line writes that path now, in a folder made anew since: the old record is superseded.
    if (entry.value.kind != RecordedFile::Pending && written.count(entry.value.path)) {
      superseded.emplace_back(entry.name);
      continue;
    }
    if (entry.value.kind != RecordedFile::Pending &&
        (entry.value.origin.empty() || !origins.count(std::string(entry.value.origin)))) {
      continue;
    }
    gone.emplace_back(std::string(entry.name), entry.value);
  }
  for (const std::string& key : superseded) recordGone(&plan.record, key);
  Messages messages;
  for (const auto& entry : gone) {
    const RecordedFile& recorded = entry.second;
    recordGone(&plan.record, entry.first);
    // A page pending was not recorded as made: what is there may not be the batch's.
    if (recorded.kind == RecordedFile::Pending) continue;
    std::string path(recorded.path);
    bool exists;
    if (unchangedSince(plan.fileSystem, recorded, path, &exists)) {
      std::string reason;
      if (plan.fileSystem.removeFile(path, &reason)) {
        writeMessage(messages, Stream::Err,
                     "removed file " + shownInBatch(plan, path) +
                         ", which no line of the batch makes any more\n");
      } else {
        writeWarning(messages, "can not remove file " + shownInBatch(plan, path),
                     reasonLine(reason));
      }
    } else if (exists) {
      writeWarning(messages,
                   "file " + shownInBatch(plan, path) +
                       " was changed since the batch made it: it stays, though no line of the "
                       "batch makes it any more",
                   "");
    }
  }
  // The folders the batch made, the deepest first, when nothing the batch makes lies in them.
  std::vector<std::string> folders;
  for (const auto& folder : plan.record.folders) {
    if (folder.second.first && folder.second.second == plan.recordedName) {
      folders.push_back(folder.first);
    }
  }
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  // Every folder that holds something the batch makes, at any depth: looked up once for each
  // folder, however many the batch made (a list's parts make one each).
  std::unordered_set<std::string_view> holding;
  for (const std::string& output : outputs) {
    for (size_t end = output.find_last_of("/\\"); end != std::string::npos && end > 0;
         end = output.find_last_of("/\\", end - 1)) {
      if (!holding.insert(std::string_view(output).substr(0, end)).second) break;
    }
  }
  for (const std::string& folder : folders) {
    if (holding.count(folder)) continue;
    FileStatus status;
    if (!plan.fileSystem.stat(folder, &status, nullptr)) {
      recordFolder(&plan.record, folder, false, plan.recordedName);
      continue;
    }
    std::string reason;
    if (status.kind == FileKind::Directory && plan.fileSystem.removeFolder(folder, &reason)) {
      writeMessage(messages, Stream::Err,
                   "removed folder " + shownInBatch(plan, folder) +
                       ", which holds nothing the batch makes any more\n");
      recordFolder(&plan.record, folder, false, plan.recordedName);
    }
  }
}
