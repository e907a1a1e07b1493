// The two readers every file velmora reads goes through: a file whole, as one text, or as a
// list of text lines. Both take paths with "/" or "\", read through the run's file cache, and
// refuse a file the page must never read because it is written by this page or, in a batch, by
// another page.
#ifndef VELMORA_TEXT_READ_FILE_H_
#define VELMORA_TEXT_READ_FILE_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "text/file_cache.h"
#include "text/flat_table.h"
#include "text/page_error.h"
#include "text/span.h"

/// A file that is written, which no page may therefore read, and the error for a read of it.
struct WrittenFile {
  FileIdentity identity;
  const char* message = "";
  size_t line = 0;        ///< the batch line that writes it; 0 for the page's own
  std::string_view path;  ///< for a batch line's file: as the line names it (the batch's text)
};

/// The key by which two spellings of one file are found the same ("a.html", "./a.html", a link
/// to its folder): the identity of its folder and its name there; for a file whose folder
/// cannot be examined, its whole native path. The names are views of their holder's paths.
struct FileKey {
  FileIdentity folder;
  bool byPath = false;
  std::string_view name;  ///< its name in its folder; with byPath, its native path
  bool operator==(const FileKey& o) const {
    return byPath == o.byPath && name == o.name && (byPath || folder == o.folder);
  }
};

struct FileKeyHash {
  size_t operator()(const FileKey& key) const {
    size_t name = std::hash<std::string_view>()(key.name);
    return key.byPath ? name : name ^ FileIdentityHash()(key.folder);
  }
};

/// The key of the file at the native path `native` (a view of it), whose folder is `folder`
/// when `hasFolder`.
FileKey fileKeyAt(std::string_view native, bool hasFolder, const FileIdentity& folder);

/// What a batch found out about a file that a page's line names to read, before any page is
/// made: its native path (a view of its holder's text), whether it exists and its status, and
/// the folder that holds it.
struct KnownFile {
  std::string_view path;
  bool exists = false;
  bool shared = false;  ///< other lines name it too
  bool hasFolder = false;
  FileStatus status;    ///< when it exists
  FileIdentity folder;  ///< when hasFolder
};

/// The key of `file`.
inline FileKey fileKeyOf(const KnownFile& file) {
  return fileKeyAt(file.path, file.hasFolder, file.folder);
}

/// The error for a read of `written`.
PageError writtenFileError(const WrittenFile& written);

/// The files that the pages of a batch write, for the pages that would read them: by identity
/// (files that exist), and by the key of their folder and name (fileKey), which also names the
/// files that do not exist yet. Read only once it is made.
struct WrittenFileTable {
  std::vector<WrittenFile> files;
  FlatTable<FileIdentity, size_t, FileIdentityHash> byIdentity;
  /// The keys' names are held by whoever fills the table, as long as it is read.
  FlatTable<FileKey, size_t, FileKeyHash> byKey;
  /// The folders that hold them, which most reads miss.
  std::unordered_set<FileIdentity, FileIdentityHash> folders;
};

/// The statuses one thread of a batch has looked up already: the same few files (a template,
/// its includes, a menu) are looked up for every page, and a thread then finds them here
/// without meeting the other threads at the cache's lock. A batch's statuses never change.
using StatusMemo = std::unordered_map<std::string, StatResult>;

/// How one page reads files: through the run's cache, never reading what is written.
struct FileReader {
  FileCache* cache = nullptr;
  StatusMemo* memo = nullptr;                ///< in a batch, its thread's statuses; null otherwise
  std::vector<WrittenFile> written;          ///< the files this page writes
  const WrittenFileTable* others = nullptr;  ///< in a batch, the files its pages write
  size_t line = 0;                           ///< in a batch, the page's line
  /// In a batch, the regular files that no other page names on its command line: read for this
  /// page alone, past the cache, once (with what reading gave, when it has been read).
  std::vector<std::pair<FileIdentity, ReadResult>> unshared;
  /// In a batch, the files that this page's line names, as the batch examined them before any
  /// page was made (kept by the batch): the statuses of those that exist.
  Span<const KnownFile> known;
};

/// The path with every "/" turned into "\", as the readers open it.
std::string convertedPath(const std::string& path);

/// The path as messages show it: as the OS names it.
std::string displayPath(const std::string& path);

/// The status of `path` (used unchanged), examined once; false when it cannot be examined.
bool cachedFileStatus(FileReader& files, const std::string& path, FileStatus* status);

/// The identity of the folder that holds `path`; false when it cannot be examined.
bool folderOfFile(FileReader& files, const std::string& path, FileIdentity* folder);

/// The written file that `path` (with `status`, when it exists) names, or null.
const WrittenFile* writtenFileAt(FileReader& files, const std::string& path,
                                 const FileStatus* status);

/// Reads the whole file byte for byte. Null when it cannot be read, with `error` saying why:
/// "stat failed", "Could not open file", "Read error" or the written file's message, with no
/// place (the caller knows it).
FileText readWholeFile(FileReader& files, const std::string& path, PageError* error);

/// A text file as lines without their trailing CR/LF bytes (a NUL ends a line's text), each
/// with where it starts in `file`.
struct TextLines {
  FileText file;
  std::vector<std::string> lines;
  std::vector<const char*> starts;
};

/// Reads a text file as whole lines; throws "failed to open file '%s'" when it cannot be read.
TextLines readLines(FileReader& files, const std::string& path);

#endif  // VELMORA_TEXT_READ_FILE_H_
