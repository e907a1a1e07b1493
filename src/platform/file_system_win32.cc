// Windows implementation of the file-system layer. velmora's paths are UTF-8 bytes; each one is
// turned into UTF-16 here (widePath) and goes to the wide functions of Win32 and of the C runtime,
// so that names outside the ANSI code page and paths beyond MAX_PATH characters can be used.
// Windows itself takes both the backslash and the slash as separators. Only paths are
// converted: the text of files and of messages stays bytes.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <limits.h>
#include <process.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <wchar.h>

#include "platform/file_system.h"
#include "platform/pending_files.h"
#include "platform/temp_names.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// (after windows.h, which it needs)
#include <shellapi.h>

#include <mutex>
#include <set>
#include <vector>

namespace {

// UTF-8 bytes as UTF-16; false for bytes that are not UTF-8.
bool utf8ToWide(const std::string& text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) {
    return true;
  }
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    return false;
  }
  int bytes = static_cast<int>(text.size());
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, nullptr, 0);
  if (length <= 0) {
    return false;
  }
  wide->resize(static_cast<size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, &(*wide)[0],
                             length) == length;
}

// A NUL-terminated UTF-16 string as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string wideToUtf8(const wchar_t* wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) {
    return std::string();
  }
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], length, nullptr, nullptr);
  text.resize(static_cast<size_t>(length) - 1);  // without the NUL
  return text;
}

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, wcslen(prefix), prefix) == 0;
}

// The path as the wide functions take it: UTF-16 and, when its full form is too long for the
// classic limit of MAX_PATH characters, that full form with the \\?\ prefix, under which Windows
// applies no limit. Under the prefix Windows takes the path literally (slashes are not
// separators, "." and ".." are names), so the full form comes from GetFullPathNameW, which
// resolves all of that the way the unprefixed path would be resolved. Returns false for a path
// that names no file: empty, or not UTF-8 (such a path is treated like a missing file).
bool widePath(const std::string& path, std::wstring* wide) {
  if (path.empty() || !utf8ToWide(path, wide)) {
    return false;
  }
  if (startsWith(*wide, L"\\\\?\\")) {
    return true;  // already in the form that Windows passes on untouched
  }
  // The limit counts the full path, so a short relative path in a deep folder needs the prefix
  // too. The common case fits into the buffer on the stack and is passed on as it was given.
  wchar_t buffer[MAX_PATH];
  DWORD length = GetFullPathNameW(wide->c_str(), MAX_PATH, buffer, nullptr);
  if (length < MAX_PATH) {
    return true;  // short enough (or not resolvable: then the call itself fails)
  }
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide->c_str(), length, &full[0], nullptr);
  if (length == 0 || length >= full.size()) {
    return true;
  }
  full.resize(length);
  if (startsWith(full, L"\\\\.\\") || startsWith(full, L"\\\\?\\")) {
    *wide = L"\\\\?\\" + full.substr(4);  // a device path, already resolved
  } else if (startsWith(full, L"\\\\")) {
    *wide = L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
  } else {
    *wide = L"\\\\?\\" + full;
  }
  return true;
}

// 100-nanosecond intervals from 1601-01-01 (the FILETIME origin) to 1970-01-01.
const int64_t kFileTimeUnixOffset = 116444736000000000LL;

int64_t unixNanos(const FILETIME& time) {
  int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kFileTimeUnixOffset) * 100;
}

// How long a replacement that an open handle blocks is tried again, in milliseconds.
const DWORD kReplaceRetryMillis = 2000;

// Where the folder part of a path ends: after its last separator or drive colon.
std::string::size_type folderLength(const std::string& path) {
  std::string::size_type last = path.find_last_of("\\/:");
  return last == std::string::npos ? 0 : last + 1;
}

}  // namespace

namespace {

// The message of the last failure of this layer on this thread.
thread_local std::string lastError;

// Records GetLastError()'s message; returns false, for the caller to return.
bool failWithSystemError() {
  DWORD code = GetLastError();
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  lastError = length > 0 ? wideToUtf8(text) : "error " + std::to_string(code);
  if (text) {
    LocalFree(text);
  }
  // The system's messages end with a line break and often a full stop.
  while (!lastError.empty() && (lastError.back() == '\n' || lastError.back() == '\r' ||
                                lastError.back() == '.' || lastError.back() == ' ')) {
    lastError.pop_back();
  }
  return false;
}

// Records the C runtime's message for errno; returns false.
bool failWithErrno() {
  lastError = strerror(errno);
  return false;
}

// Records that `path` is no usable name (empty, or not UTF-8); returns false.
bool failWithBadPath() {
  lastError = "No such file or directory";
  return false;
}

void fillStatus(const BY_HANDLE_FILE_INFORMATION& info, DWORD type, FileStatus* status) {
  status->size =
      static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  status->modifiedNanos = unixNanos(info.ftLastWriteTime);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status->kind = FileKind::Directory;
  } else {
    status->kind = type == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
  }
  status->permissions = 0;
  status->identity.device = info.dwVolumeSerialNumber;
  status->identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Where velmora keeps a page's temporary file while it is written: a hidden folder beside the
// page, so that files left by killed runs can be found (and removed) without listing the
// page's own folder, which may hold thousands of pages.
const char kTempFolderName[] = ".velmora-tmp";

std::mutex sweptLock;
std::set<std::string> sweptFolders;  // temporary folders already cleared by this process

bool processIsGone(long pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) {
    return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  }
  DWORD code = 0;
  bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return gone;
}

// Removes the temporary files in `folder` whose process no longer runs, once per process.
void sweepTempFolder(const std::string& folder) {
  {
    std::lock_guard<std::mutex> hold(sweptLock);
    if (!sweptFolders.insert(folder).second) {
      return;
    }
  }
  registerPendingFile(PendingKind::TempFolder, folder.c_str());
  std::wstring pattern;
  if (!widePath(folder + "\\*", &pattern)) {
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    std::string name = wideToUtf8(found.cFileName);
    long pid = tempFileOwner(name.c_str());
    if (pid > 0 && pid != static_cast<long>(GetCurrentProcessId()) && processIsGone(pid)) {
      std::wstring stale;
      if (widePath(folder + "\\" + name, &stale)) {
        DeleteFileW(stale.c_str());
      }
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The length of a name in UTF-16 units, which is what Windows limits.
size_t wideLength(const std::string& name) {
  std::wstring wide;
  return utf8ToWide(name, &wide) ? wide.size() : name.size();
}

FILE* createIn(const std::string& folder, const std::string& leader, const std::string& base,
               std::string* tempPath) {
  const size_t kNameLimit = 255;
  long pid = static_cast<long>(GetCurrentProcessId());
  unsigned long seed = tempNameSeed(static_cast<unsigned long>(pid));
  // The limit counts UTF-16 units (or, where the files lie on another system, bytes), and the
  // name is cut in bytes: cut until it fits, and shorter still when it is refused.
  size_t limit = 3 * kNameLimit - leader.size();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name;
    while (true) {
      name = leader + tempFileName(base, pid, &seed, limit);
      size_t units = wideLength(name);
      if (units <= kNameLimit || limit <= 32) {
        break;
      }
      limit -= units - kNameLimit;
    }
    std::string candidate = folder + name;
    std::wstring wide;
    if (!widePath(candidate, &wide)) {
      return nullptr;
    }
    // Created exclusively, so an existing file of that name is never taken over.
    int fd = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) {
        continue;
      }
      if (errno != EACCES && name.size() > leader.size() + 32) {
        limit = (name.size() - leader.size()) / 2;
        continue;
      }
      failWithErrno();
      return nullptr;
    }
    FILE* file = _fdopen(fd, "wb");
    if (!file) {
      failWithErrno();
      _close(fd);
      DeleteFileW(wide.c_str());
      return nullptr;
    }
    *tempPath = candidate;
    registerPendingFile(PendingKind::TempFile, candidate.c_str());
    return file;
  }
  lastError = "File exists";
  return nullptr;
}

HANDLE handleOf(FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

}  // namespace

std::string nativePath(const std::string& path) { return path; }

std::string shownPath(const std::string& path) {
  std::string shown = path;
  for (char& c : shown) {
    if (c == '/') {
      c = '\\';
    }
  }
  return shown;
}

bool statFile(const std::string& path, FileStatus* status) {
  std::wstring wide;
  if (!widePath(path, &wide)) {
    return failWithBadPath();
  }
  // No access rights are needed to read a file's status and identity; backup semantics let
  // folders open too. One call gives the 64-bit size, the time in the 100-nanosecond steps the
  // file system keeps, the kind and the identity.
  HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return failWithSystemError();
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(handle, &info) != 0;
  DWORD type = GetFileType(handle);
  if (!known) {
    failWithSystemError();
  }
  CloseHandle(handle);
  if (!known) {
    // A device such as NUL has no file information, yet it can be written.
    memset(&info, 0, sizeof info);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (type == FILE_TYPE_DISK || attributes == INVALID_FILE_ATTRIBUTES) {
      return false;
    }
  }
  fillStatus(info, type, status);
  return true;
}

std::string lastErrorText() { return lastError; }

std::string errorNumberText(int code) { return strerror(code); }

bool closeWrittenFile(FILE* file) {
  bool ok = fflush(file) == 0;
  if (!ok) {
    failWithErrno();
  }
  if (fclose(file) != 0 && ok) {
    ok = failWithErrno();
  }
  return ok;
}

namespace {

// The file that the link `path` leads to, as Windows resolves it; `path` for no link.
std::string resolveLinks(const std::string& path) {
  std::wstring wide;
  if (!widePath(path, &wide)) {
    return path;
  }
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  // A link: the file it leads to, as Windows resolves it.
  HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return path;
  }
  wchar_t buffer[MAX_PATH];
  DWORD length = GetFinalPathNameByHandleW(handle, buffer, MAX_PATH, FILE_NAME_NORMALIZED);
  std::wstring target;
  if (length > 0 && length < MAX_PATH) {
    target.assign(buffer, length);
  } else if (length >= MAX_PATH) {
    target.resize(length);
    length = GetFinalPathNameByHandleW(handle, &target[0], length, FILE_NAME_NORMALIZED);
    target.resize(length);
  }
  CloseHandle(handle);
  return target.empty() ? path : wideToUtf8(target.c_str());
}

}  // namespace

bool examineWriteTarget(const std::string& path, std::string* target, FileStatus* status) {
  bool exists = statFile(path, status);
  *target = exists && status->kind != FileKind::Regular ? path : resolveLinks(path);
  return exists;
}

FILE* openFile(const std::string& path, const char* mode) {
  std::wstring wide, wideMode;
  if (!widePath(path, &wide) || !utf8ToWide(mode, &wideMode)) {
    failWithBadPath();
    return nullptr;
  }
  FILE* file = _wfopen(wide.c_str(), wideMode.c_str());
  if (!file) {
    failWithErrno();
    return nullptr;
  }
  // A folder is never a file to read or write, whatever the C runtime lets through.
  struct _stat64 st;
  if (_fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFDIR) {
    fclose(file);
    lastError = "Is a directory";
    return nullptr;
  }
  return file;
}

ReadOutcome readWholeFileBytes(const std::string& path, bool regular, size_t expected,
                               std::unique_ptr<char[]>* buffer, size_t* size) {
  std::wstring wide;
  if (!widePath(path, &wide)) {
    failWithBadPath();
    return ReadOutcome::CannotOpen;
  }
  int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    failWithErrno();
    return ReadOutcome::CannotOpen;
  }
  // Room for one byte more than expected: a regular file that reads short has ended, so it
  // comes in one read. A pipe is read until it ends.
  size_t room = (regular ? expected : 4096) + 1;
  buffer->reset(new char[room + 1]);
  size_t got = 0;
  while (true) {
    if (got == room) {
      std::unique_ptr<char[]> bigger(new char[2 * room + 1]);
      memcpy(bigger.get(), buffer->get(), got);
      *buffer = std::move(bigger);
      room *= 2;
    }
    size_t ask = room - got < INT_MAX ? room - got : INT_MAX;
    int n = _read(fd, buffer->get() + got, static_cast<unsigned>(ask));
    if (n < 0) {
      failWithErrno();
      _close(fd);
      return ReadOutcome::CannotRead;
    }
    got += static_cast<size_t>(n);
    if (n == 0 || (regular && got < room && static_cast<size_t>(n) < ask)) {
      break;
    }
  }
  _close(fd);
  (*buffer)[got] = '\0';
  *size = got;
  return ReadOutcome::Read;
}

FILE* openForWriting(const std::string& path) {
  std::wstring wide;
  if (!widePath(path, &wide)) {
    failWithBadPath();
    return nullptr;
  }
  FILE* file = _wfopen(wide.c_str(), L"wb");
  if (!file) {
    failWithErrno();
  }
  return file;
}

namespace {

// The status of an open file.
bool statOpenFile(FILE* file, FileStatus* status) {
  BY_HANDLE_FILE_INFORMATION info;
  HANDLE handle = handleOf(file);
  if (!GetFileInformationByHandle(handle, &info)) {
    return failWithSystemError();
  }
  fillStatus(info, GetFileType(handle), status);
  return true;
}

// Makes the temporary file in velmora's own hidden folder beside the page, or beside the page
// itself where that folder cannot be used.
FILE* createTempFile(const std::string& path, std::string* tempPath) {
  std::string::size_type split = folderLength(path);
  std::string folder = path.substr(0, split);
  std::string base = path.substr(split);
  std::string hidden = folder + kTempFolderName;
  std::wstring wideHidden;
  if (widePath(hidden, &wideHidden)) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (!CreateDirectoryW(wideHidden.c_str(), nullptr) &&
          GetLastError() != ERROR_ALREADY_EXISTS) {
        break;
      }
      SetFileAttributesW(wideHidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
      sweepTempFolder(hidden);
      if (FILE* file = createIn(hidden + "\\", "", base, tempPath)) {
        return file;
      }
      // Another run may have removed the empty folder in between: make it again.
      if (errno != ENOENT) {
        break;
      }
    }
  }
  // A folder velmora cannot use: the temporary file goes beside the page.
  return createIn(folder, ".", base, tempPath);
}

}  // namespace

FILE* createTempFileBeside(const std::string& path, std::string* tempPath, int64_t* madeNanos) {
  FILE* file = createTempFile(path, tempPath);
  FileStatus made;
  *madeNanos = file && statOpenFile(file, &made) ? made.modifiedNanos : 0;
  return file;
}

bool setFilePermissions(FILE*, uint32_t) {
  // A new file takes its permissions from its folder, as the page it replaces did.
  return true;
}

bool setFileModifiedTime(FILE* file, int64_t nanos) {
  int64_t ticks = nanos / 100 + kFileTimeUnixOffset;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xffffffffu);
  time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return fflush(file) == 0 && SetFileTime(handleOf(file), nullptr, nullptr, &time) != 0;
}

bool putTempFileInPlace(FILE* file, const std::string& source, const std::string& target) {
  // Windows moves no file that is open without delete sharing, as the C runtime opens them:
  // it is closed first.
  if (fclose(file) != 0) {
    return failWithErrno();
  }
  // Windows refuses to replace a file while any handle to it is open, and other programs (or
  // another velmora reading the page's identity) may hold one for a moment: such a refusal is
  // tried again for a while. A folder or a read-only file in the way is refused at once.
  std::wstring wideSource, wideTarget;
  if (!widePath(source, &wideSource) || !widePath(target, &wideTarget)) {
    return failWithBadPath();
  }
  DWORD pause = 1;
  for (DWORD waited = 0;; waited += pause, pause = pause < 64 ? pause * 2 : pause) {
    if (MoveFileExW(wideSource.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      forgetPendingFile(PendingKind::TempFile, source.c_str());
      return true;
    }
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
      return failWithSystemError();
    }
    DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0 ||
        waited >= kReplaceRetryMillis) {
      SetLastError(error);
      return failWithSystemError();
    }
    Sleep(pause);
  }
}

bool removeFile(const std::string& path) {
  forgetPendingFile(PendingKind::TempFile, path.c_str());
  std::wstring wide;
  return widePath(path, &wide) && DeleteFileW(wide.c_str()) != 0;
}

void removeTempFolders() {
  std::lock_guard<std::mutex> hold(sweptLock);
  for (const std::string& folder : sweptFolders) {
    std::wstring wide;
    // Fails, as it should, while other runs still use the folder.
    if (widePath(folder, &wide)) {
      RemoveDirectoryW(wide.c_str());
    }
    forgetPendingFile(PendingKind::TempFolder, folder.c_str());
  }
  sweptFolders.clear();
}

const char* mapFile(const std::string& path, size_t size) {
  // The bytes between the file's end and the end of its last page read as zero: that is the
  // NUL. A file that ends exactly on a page boundary has no such byte and is read instead.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  std::wstring wide;
  if (size == 0 || size % system.dwPageSize == 0 || !widePath(path, &wide)) {
    return nullptr;
  }
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  LARGE_INTEGER actual;
  bool fits = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &actual) &&
              static_cast<uint64_t>(actual.QuadPart) == size;
  HANDLE mapping = fits ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
  CloseHandle(file);
  if (!mapping) {
    return nullptr;
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  return static_cast<const char*>(view);
}

void unmapFile(const char* data, size_t /*size*/) { UnmapViewOfFile(data); }

// The C runtime's argv holds the arguments in the ANSI code page, which loses every character
// outside it; the UTF-16 command line holds them all. CommandLineToArgvW splits it with the C
// runtime's rules for blanks, double quotes and backslashes, and never expands wildcards.
std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) {
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    arguments.push_back(wideToUtf8(wide[i]));
  }
  LocalFree(wide);
  return arguments;
}

namespace {

// Output to a console. The C runtime hands a console a message byte by byte, and a console
// decodes every write on its own, so that even in its UTF-8 code page a character of several
// bytes would come out as several replacement characters. So a standard stream that is a console
// is pointed at a pipe instead, and a thread gives what comes through it to the console as UTF-16
// (WriteConsoleW), holding back the first bytes of a character until the rest has come. The
// console's own settings, which other programs in it share, stay as they were. A process has one
// console: when both streams are on it, they share the pipe, which keeps their order.
struct ConsoleRelay {
  HANDLE console = INVALID_HANDLE_VALUE;
  HANDLE reader = INVALID_HANDLE_VALUE;
  HANDLE thread = nullptr;
  int descriptors[2] = {-1, -1};        // standard output's and standard error's, when relayed
  bool wasConsole[2] = {false, false};  // whether they were consoles when the process began
};
ConsoleRelay consoleRelay;

// How many bytes at the end of the first `size` bytes of `data` begin a UTF-8 sequence whose
// remaining bytes have not come yet.
size_t incompleteSequenceLength(const char* data, size_t size) {
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    unsigned char c = static_cast<unsigned char>(data[size - back]);
    if ((c & 0xC0) == 0x80) {
      continue;  // a continuation byte: its lead byte is further back
    }
    size_t length = 1;  // ASCII, or a byte that begins no sequence
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    }
    return length > back ? back : 0;
  }
  return 0;
}

// What the relay reads at a time, and the most it hands on at once: a chunk and the start of a
// character held back from the chunk before.
const DWORD kRelayChunk = 4096;
const size_t kRelayBuffer = kRelayChunk + 3;

// Shows UTF-8 bytes on the console; bytes that are not UTF-8 show as replacement characters.
// Nothing here allocates: running out of memory in this thread must not end the process.
void writeToConsole(const char* data, size_t size) {
  wchar_t text[kRelayBuffer];  // UTF-8 never takes fewer bytes than UTF-16 takes units
  int length = size == 0 ? 0
                         : MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(size), text,
                                               static_cast<int>(kRelayBuffer));
  const wchar_t* next = text;
  DWORD left = length > 0 ? static_cast<DWORD>(length) : 0;
  while (left > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(consoleRelay.console, next, left, &written, nullptr) || written == 0) {
      return;
    }
    next += written;
    left -= written;
  }
}

DWORD WINAPI relayToConsole(void*) {
  char buffer[kRelayBuffer];
  size_t held = 0;
  DWORD got = 0;
  while (ReadFile(consoleRelay.reader, buffer + held, kRelayChunk, &got, nullptr) && got > 0) {
    size_t size = held + got;
    held = incompleteSequenceLength(buffer, size);
    writeToConsole(buffer, size - held);
    memmove(buffer, buffer + size - held, held);
  }
  writeToConsole(buffer, held);  // a character cut off at the end shows as a replacement
  CloseHandle(consoleRelay.reader);
  return 0;
}

// At exit: everything still in the streams goes into the pipe, the pipe is closed, and the
// process ends only once the thread has shown all of it.
void finishConsoleRelay() {
  fflush(stdout);
  fflush(stderr);
  for (int descriptor : consoleRelay.descriptors) {
    if (descriptor >= 0) {
      _close(descriptor);
    }
  }
  WaitForSingleObject(consoleRelay.thread, INFINITE);
}

bool isConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// Points the standard streams that are consoles at a pipe that a thread relays to the console.
// When anything fails, the streams stay as they are.
void relayConsoleOutput() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  bool outputIsConsole = isConsole(output);
  bool errorIsConsole = isConsole(error);
  if (!outputIsConsole && !errorIsConsole) {
    return;
  }
  HANDLE reader, writer;
  if (!CreatePipe(&reader, &writer, nullptr, 0)) {
    return;
  }
  int pipe = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_WRONLY | _O_BINARY);
  if (pipe < 0) {
    CloseHandle(reader);
    CloseHandle(writer);
    return;
  }
  // A handle of the relay's own: pointing a descriptor elsewhere closes the handle it had.
  HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, outputIsConsole ? output : error, process, &consoleRelay.console, 0,
                       FALSE, DUPLICATE_SAME_ACCESS)) {
    _close(pipe);
    CloseHandle(reader);
    return;
  }
  consoleRelay.reader = reader;
  consoleRelay.thread = CreateThread(nullptr, 0, relayToConsole, nullptr, 0, nullptr);
  if (!consoleRelay.thread) {
    _close(pipe);
    CloseHandle(reader);
    CloseHandle(consoleRelay.console);
    return;
  }
  // The streams write at once, as they did to the console (a pipe would make them buffered).
  if (outputIsConsole && _dup2(pipe, 1) == 0) {
    consoleRelay.descriptors[0] = 1;
    setvbuf(stdout, nullptr, _IONBF, 0);
  }
  if (errorIsConsole && _dup2(pipe, 2) == 0) {
    consoleRelay.descriptors[1] = 2;
    setvbuf(stderr, nullptr, _IONBF, 0);
  }
  _close(pipe);
  atexit(finishConsoleRelay);
}

}  // namespace

namespace {

// Ctrl+C, Ctrl+Break or a closed console window: the temporary files go before the process ends
// (returning FALSE lets the default handler end it).
BOOL WINAPI onConsoleControl(DWORD) {
  forEachPendingFile(PendingKind::TempFile, [](const PendingFile& f) {
    std::wstring wide;
    if (widePath(f.path, &wide)) {
      DeleteFileW(wide.c_str());
    }
  });
  forEachPendingFile(PendingKind::TempFolder, [](const PendingFile& f) {
    std::wstring wide;
    if (widePath(f.path, &wide)) {
      RemoveDirectoryW(wide.c_str());
    }
  });
  return FALSE;
}

}  // namespace

// Messages hold paths as UTF-8 bytes: a console is given them through the relay above, pipes and
// files get them unchanged. The C runtime's text mode would write every line feed as CR LF.
void prepareProcess() {
  consoleRelay.wasConsole[0] = isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
  consoleRelay.wasConsole[1] = isConsole(GetStdHandle(STD_ERROR_HANDLE));
  relayConsoleOutput();
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool isTerminal(FILE* file) {
  // The streams that were consoles may now write through the relay's pipe.
  if (file == stdout) {
    return consoleRelay.wasConsole[0];
  }
  if (file == stderr) {
    return consoleRelay.wasConsole[1];
  }
  DWORD mode;
  return GetConsoleMode(handleOf(file), &mode) != 0;
}
