#include "text/read_file.h"

#include <cinttypes>
#include <cstring>

#include "text/fatal_error.h"
#include "text/shown_text.h"
#include "text/strings.h"

namespace {

// Ends the page when `status` names a file the page writes.
void refuseWrittenFile(const FileReader& files, const FileStatus& status) {
  for (const WrittenFile& written : files.written) {
    if (written.identity == status.identity) fatalError("%s", written.message);
  }
}

// The status of the native path `path`, from the thread's memo when it has one.
StatResult statusOf(FileReader& files, const std::string& path) {
  if (!files.memo) return cachedStatus(*files.cache, path);
  auto known = files.memo->find(path);
  if (known != files.memo->end()) return known->second;
  StatResult result = cachedStatus(*files.cache, path);
  files.memo->emplace(path, result);
  return result;
}

}  // namespace

std::string convertedPath(const std::string& path) { return replaceAll(path, "/", "\\"); }

std::string displayPath(const std::string& path) { return shownText(shownPath(path)); }

bool cachedFileStatus(FileReader& files, const std::string& path, FileStatus* status) {
  if (path.empty()) return false;
  // Looked up as the readers look it up, so that a path written with '/' or '\' is examined
  // once.
  StatResult result = statusOf(files, nativePath(convertedPath(path)));
  if (result.ok) *status = result.status;
  return result.ok;
}

FileText readWholeFile(FileReader& files, const std::string& path, const std::string& why) {
  std::string converted = convertedPath(path);
  std::string native = nativePath(converted);
  StatResult stat = statusOf(files, native);
  if (!stat.ok || converted.empty()) {
    fatalErrorWhy((converted.empty() ? "" : reasonLine(stat.reason)) + why, "stat failed: %s",
                  displayPath(converted).c_str());
  }
  refuseWrittenFile(files, stat.status);
  ReadResult read = cachedText(*files.cache, native, stat.status);
  if (read.failure == ReadResult::kOpen) {
    fatalErrorWhy(reasonLine(read.reason) + why, "Could not open file: %s",
                  displayPath(converted).c_str());
  }
  if (read.failure == ReadResult::kShort) {
    fatalErrorWhy(why, "Read error, file: %s (did_read = %zu, st_size = %" PRId64 ")",
                  displayPath(converted).c_str(), read.didRead, stat.status.size);
  }
  return read.text;
}

TextLines readLines(FileReader& files, const std::string& path) {
  std::string converted = convertedPath(path);
  std::string native = nativePath(converted);
  StatResult stat = statusOf(files, native);
  ReadResult read;
  if (stat.ok && !converted.empty()) {
    refuseWrittenFile(files, stat.status);
    read = cachedText(*files.cache, native, stat.status);
  }
  if (!stat.ok || converted.empty() || read.failure != ReadResult::kNone) {
    std::string reason = !stat.ok ? stat.reason : read.reason;
    fatalErrorWhy(reason.empty() ? "" : reasonLine(reason), "failed to open file '%s'",
                  displayPath(converted).c_str());
  }
  TextLines result;
  result.file = read.text;
  const char* p = read.text->text;
  const char* end = p + read.text->size;
  while (p < end) {
    const char* lf = static_cast<const char*>(memchr(p, '\n', end - p));
    const char* stop = lf ? lf : end;
    // A NUL byte ends the line's text; then every trailing CR and LF goes.
    const char* nul = static_cast<const char*>(memchr(p, '\0', stop - p));
    const char* textEnd = nul ? nul : stop;
    while (textEnd > p && (textEnd[-1] == '\r' || textEnd[-1] == '\n')) --textEnd;
    result.lines.emplace_back(p, textEnd);
    result.starts.push_back(p);
    p = lf ? lf + 1 : end;
  }
  return result;
}
