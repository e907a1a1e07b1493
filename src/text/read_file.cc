/*
 * Gives one page the text or the lines of a file, once it is certain that no page writes that
 * file. A path passes through convertedPath and nativePath, its status comes from statusOf,
 * writtenFileAtNative looks for a writer, and only then does textOf fetch the bytes. The order
 * matters: a file still to be written has no status yet, and must be refused as written rather
 * than reported as missing. The FileReader carries the state between calls, and its memo and
 * unshared results are filled in here without a lock. readWholeFile hands its error back, while
 * readLines throws it.
 */
#include "text/read_file.h"

#include <cinttypes>
#include <cstring>

#include "text/shown_text.h"
#include "text/strings.h"

namespace {

// The status of the native path `path`, from the thread's memo when it has one.
StatResult statusOf(FileReader& files, const std::string& path) {
  for (const KnownFile& known : files.known) {
    // One that was missing is looked at again, for the reason why.
    if (known.exists && known.path == path) return StatResult{true, known.status, {}};
  }
  // Without a memo each lookup goes to the cache. With one, failed lookups are remembered as well,
  // so a missing path is asked for once per memo.
  if (!files.memo) return cachedStatus(*files.cache, path);
  auto known = files.memo->find(path);
  if (known != files.memo->end()) return known->second;
  StatResult result = cachedStatus(*files.cache, path);
  files.memo->emplace(path, result);
  return result;
}

// The text of the file at the native path `native` with status `status`: through the cache,
// or for a file that is the page's alone, read for it.
ReadResult textOf(FileReader& files, const std::string& native, const FileStatus& status) {
  if (status.kind == FileKind::Regular) {
    for (auto& unshared : files.unshared) {
      if (!(unshared.first == status.identity)) continue;
      ReadResult& read = unshared.second;
      // Neither text nor failure means not read yet. The result is stored through the reference,
      // so a later read of the same file gets it back, and a recorded failure is not tried again.
      if (!read.text && read.failure == ReadResult::kNone) {
        read = uncachedText(*files.cache, native, status);
      }
      return read;
    }
  }
  return cachedText(*files.cache, native, status);
}

}  // namespace

PageError writtenFileError(const WrittenFile& written) {
  PageError error = PageError::fault(written.message);
  if (written.line != 0) {
    error.because(hintLine("line " + std::to_string(written.line) + " of the batch writes " +
                           shownPath(std::string(written.path))));
  }
  return error;
}

// The key's name is a view into `native`, which must outlive the key. With a folder, "out\a.html"
// gives the name "a.html"; without one, the whole path stays as the name.
FileKey fileKeyAt(std::string_view native, bool hasFolder, const FileIdentity& folder) {
  FileKey key;
  key.byPath = !hasFolder;
  key.folder = folder;
  std::string_view::size_type slash = native.find_last_of("/\\");
  key.name = native;
  if (hasFolder && slash != std::string::npos) key.name.remove_prefix(slash + 1);
  return key;
}

std::string convertedPath(const std::string& path) { return replaceAll(path, "/", "\\"); }

std::string displayPath(const std::string& path) { return shownText(shownPath(path)); }

// On failure `*status` is left as it was, so callers must test the result before using it.
bool cachedFileStatus(FileReader& files, const std::string& path, FileStatus* status) {
  if (path.empty()) return false;
  // Looked up as the readers look it up, so that a path written with '/' or '\' is examined
  // once.
  StatResult result = statusOf(files, nativePath(convertedPath(path)));
  if (result.ok) *status = result.status;
  return result.ok;
}

namespace {

// The native path's folder (with its last slash) and name.
void splitPath(const std::string& native, std::string* folder, std::string* name) {
  // The slash stays with the folder: "out\a.html" splits into "out\" and "a.html", and a bare
  // "a.html" into "." and "a.html".
  std::string::size_type slash = native.find_last_of("/\\");
  *folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  *name = slash == std::string::npos ? native : native.substr(slash + 1);
}

// writtenFileAt for the native path `native`.
const WrittenFile* writtenFileAtNative(FileReader& files, const std::string& native,
                                       const FileStatus* status) {
  // The page's own files are matched by identity alone. One that does not exist yet is not found
  // here, but its failed status then stops both readers.
  if (status) {
    for (const WrittenFile& written : files.written) {
      if (written.identity == status->identity) return &written;
    }
  }
  const WrittenFileTable* table = files.others;
  if (!table) return nullptr;
  // The page's own files are its own business, above.
  auto own = [&](size_t i) { return table->files[i].line == files.line; };
  // Identity finds an existing file under whatever name or folder it is reached by; the key lookup
  // below also covers files not yet created.
  if (status) {
    const size_t* found = table->byIdentity.find(status->identity);
    if (found && !own(*found)) return &table->files[*found];
  }
  std::string folder, name;
  splitPath(native, &folder, &name);
  StatResult folderStatus = statusOf(files, folder);
  // A folder in which no page writes settles the matter early. One that cannot be examined proves
  // nothing, so the search goes on with the whole native path as key.
  if (folderStatus.ok && !table->folders.count(folderStatus.status.identity)) return nullptr;
  const size_t* found =
      table->byKey.find(fileKeyAt(native, folderStatus.ok, folderStatus.status.identity));
  if (!found || own(*found)) return nullptr;
  return &table->files[*found];
}

}  // namespace

bool folderOfFile(FileReader& files, const std::string& path, FileIdentity* folder) {
  std::string folderPath, name;
  splitPath(nativePath(convertedPath(path)), &folderPath, &name);
  StatResult stat = statusOf(files, folderPath);
  if (stat.ok) *folder = stat.status.identity;
  return stat.ok;
}

const WrittenFile* writtenFileAt(FileReader& files, const std::string& path,
                                 const FileStatus* status) {
  return writtenFileAtNative(files, nativePath(convertedPath(path)), status);
}

FileText readWholeFile(FileReader& files, const std::string& path, PageError* error) {
  std::string converted = convertedPath(path);
  std::string native = nativePath(converted);
  StatResult stat = statusOf(files, native);
  std::string shown = displayPath(converted);
  // Another page's file is refused whether it has been written yet or not.
  if (const WrittenFile* written =
          writtenFileAtNative(files, native, stat.ok ? &stat.status : nullptr)) {
    *error = writtenFileError(*written);
    return nullptr;
  }
  // An empty path fails whatever its status says, and gets no reason line.
  if (!stat.ok || converted.empty()) {
    *error = PageError::fault("stat failed: " + shown)
                 .because(converted.empty() ? "" : reasonLine(stat.reason));
    return nullptr;
  }
  ReadResult read = textOf(files, native, stat.status);
  if (read.failure == ReadResult::kOpen) {
    *error = PageError::fault("Could not open file: " + shown).because(reasonLine(read.reason));
    return nullptr;
  }
  if (read.failure == ReadResult::kShort) {
    *error =
        PageError::fault(formatText("Read error, file: %s (did_read = %zu, st_size = %" PRId64 ")",
                                    shown.c_str(), read.didRead, stat.status.size));
    return nullptr;
  }
  return read.text;
}

TextLines readLines(FileReader& files, const std::string& path) {
  std::string converted = convertedPath(path);
  std::string native = nativePath(converted);
  StatResult stat = statusOf(files, native);
  if (const WrittenFile* written =
          writtenFileAtNative(files, native, stat.ok ? &stat.status : nullptr)) {
    throw writtenFileError(*written);
  }
  ReadResult read;
  if (stat.ok && !converted.empty()) read = textOf(files, native, stat.status);
  // `read` keeps its default, without a failure, when the read above was skipped, so the status
  // and the empty path have to be tested again before `read.text` is used.
  if (!stat.ok || converted.empty() || read.failure != ReadResult::kNone) {
    std::string reason = !stat.ok ? stat.reason : read.reason;
    throw PageError::fault("failed to open file '" + displayPath(converted) + "'")
        .because(reason.empty() ? "" : reasonLine(reason));
  }
  TextLines result;
  result.file = read.text;
  const char* p = read.text->text;
  const char* end = p + read.text->size;
  // A final line feed opens no further line: "a\r\n\nb\n" gives "a", "" and "b", and an empty file
  // gives no lines.
  while (p < end) {
    const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = lf ? lf : end;
    // A NUL byte ends the line's text; then every trailing CR and LF goes.
    const char* nul = static_cast<const char*>(memchr(p, '\0', static_cast<size_t>(stop - p)));
    const char* textEnd = nul ? nul : stop;
    while (textEnd > p && (textEnd[-1] == '\r' || textEnd[-1] == '\n')) --textEnd;
    result.lines.emplace_back(p, textEnd);
    // The starts point into the text that `result.file` holds, so they are usable only as long as
    // that text is kept.
    result.starts.push_back(p);
    p = lf ? lf + 1 : end;
  }
  return result;
}
