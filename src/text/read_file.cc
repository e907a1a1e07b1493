// The two readers: every file velmora reads goes through here.
#include "text/read_file.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "driver/fatal_error.h"
#include "platform/file_system.h"
#include "text/strings.h"

namespace {

// From this size on a file is mapped instead of copied: a large template then costs neither a
// copy nor a fresh heap page per 4 KB. Smaller files are cheaper to read.
const int64_t kMapFromSize = 1 << 20;

}  // namespace

void FileTextRelease::operator()(char* text) const {
  if (!mappedSize) {
    delete[] text;
    return;
  }
  // A mapped file is read as it is on disk while it is in use, so a change in that time would
  // have mixed old and new bytes (or cut the text short): then the page must not be kept.
  FileStatus now;
  bool unchanged = statFile(path, &now) && static_cast<uint64_t>(now.size) == mappedSize &&
                   now.modifiedNanos == modifiedNanos;
  unmapFile(text, mappedSize);
  if (!unchanged) fatalError("Read error, file: %s (it changed while it was read)", path.c_str());
}

std::string convertedPath(const std::string& path) { return replaceAll(path, "/", "\\"); }

FileText readWholeFile(const std::string& path) {
  std::string converted = convertedPath(path);
  FileStatus status;
  if (!statFile(converted, &status)) fatalError("stat failed: %s", converted.c_str());
  if (status.size < 0 || static_cast<uint64_t>(status.size) >= SIZE_MAX) {
    fatalError("Read error, file: %s (did_read = %d, st_size = %" PRId64 ")", converted.c_str(), 0,
               status.size);
  }
  size_t size = static_cast<size_t>(status.size);
  if (status.size >= kMapFromSize) {
    // A file that cannot be mapped (or has changed its size) is read below as any other.
    if (char* mapped = mapFile(converted, size)) {
      return FileText(mapped, FileTextRelease{size, converted, status.modifiedNanos});
    }
  }
  FileText text(new (std::nothrow) char[size + 1]);
  if (!text) fatalError("out of memory reading file: %s", converted.c_str());
  FILE* file = openFile(converted, "rb");
  if (!file) fatalError("Could not open file: %s", converted.c_str());
  size_t didRead = size == 0 ? 0 : fread(text.get(), 1, size, file);
  fclose(file);
  if (didRead != size) {
    fatalError("Read error, file: %s (did_read = %zu, st_size = %" PRId64 ")", converted.c_str(),
               didRead, status.size);
  }
  text[size] = '\0';
  return text;
}

std::vector<std::string> readLines(const std::string& path) {
  std::string converted = convertedPath(path);
  FILE* file = openFile(converted, "rt");
  if (!file) fatalError("failed to open file '%s'", converted.c_str());
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  char chunk[4096];
  size_t got;
  auto finishLine = [&]() {
    // A NUL byte ends the line's text; then every trailing CR and LF goes.
    std::string::size_type nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    lines.push_back(line);
    line.clear();
    pending = false;
  };
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
    const char* p = chunk;
    const char* end = chunk + got;
    while (p < end) {
      const char* lf = static_cast<const char*>(memchr(p, '\n', end - p));
      const char* stop = lf ? lf + 1 : end;
      line.append(p, stop - p);
      pending = true;
      if (lf) finishLine();
      p = stop;
    }
  }
  if (pending) finishLine();
  fclose(file);
  return lines;
}
