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
#include <sys/stat.h>
#include <sys/types.h>
#include <wchar.h>

#include "platform/file_system.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// (after windows.h, which it needs)
#include <shellapi.h>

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

std::string nativePath(const std::string& path) { return path; }

bool statFile(const std::string& path, FileStatus* status) {
  // One call gives the 64-bit size and the time in the 100-nanosecond steps the file system
  // keeps (_stat64 keeps whole seconds), and unlike _stat64 it takes a folder named with a
  // trailing separator, as POSIX stat does.
  WIN32_FILE_ATTRIBUTE_DATA data;
  std::wstring wide;
  if (!widePath(path, &wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  status->size =
      static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  status->modifiedNanos = unixNanos(data.ftLastWriteTime);
  status->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

bool identifyFile(const std::string& path, FileIdentity* identity) {
  std::wstring wide;
  if (!widePath(path, &wide)) {
    return false;
  }
  // No access rights are needed to read a file's identity; backup semantics let folders open too.
  HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) {
    return false;
  }
  identity->device = info.dwVolumeSerialNumber;
  identity->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool isSameExistingFile(const std::string& a, const std::string& b) {
  FileIdentity ia, ib;
  return identifyFile(a, &ia) && identifyFile(b, &ib) && ia == ib;
}

FILE* openFile(const std::string& path, const char* mode) {
  std::wstring wide, wideMode;
  if (!widePath(path, &wide) || !utf8ToWide(mode, &wideMode)) {
    return nullptr;
  }
  FILE* file = _wfopen(wide.c_str(), wideMode.c_str());
  if (file) {
    // A folder is never a file to read or write, whatever the C runtime lets through.
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFDIR) {
      fclose(file);
      return nullptr;
    }
  }
  return file;
}

FILE* createTempFileBeside(const std::string& path, std::string* tempPath) {
  std::string::size_type split = folderLength(path);
  std::string folder = path.substr(0, split);
  std::string base = path.substr(split);
  unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(_getpid()) << 20);
  LARGE_INTEGER counter;
  if (QueryPerformanceCounter(&counter)) {
    seed ^= static_cast<unsigned long long>(counter.QuadPart);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    char suffix[64];
    snprintf(suffix, sizeof suffix, ".%d.%08lx.tmp", _getpid(),
             static_cast<unsigned long>((seed >> 20) & 0xffffffffULL));
    std::string candidate = folder + "." + base + suffix;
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
      return nullptr;
    }
    FILE* file = _fdopen(fd, "wb");
    if (!file) {
      _close(fd);
      DeleteFileW(wide.c_str());
      return nullptr;
    }
    *tempPath = candidate;
    return file;
  }
  return nullptr;
}

bool replaceFile(const std::string& source, const std::string& target) {
  // Windows refuses to replace a file while any handle to it is open, and other programs (or
  // another velmora reading the page's identity) may hold one for a moment: such a refusal is
  // tried again for a while. A folder or a read-only file in the way is refused at once.
  std::wstring wideSource, wideTarget;
  if (!widePath(source, &wideSource) || !widePath(target, &wideTarget)) {
    return false;
  }
  DWORD pause = 1;
  for (DWORD waited = 0;; waited += pause, pause = pause < 64 ? pause * 2 : pause) {
    if (MoveFileExW(wideSource.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return true;
    }
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
      return false;
    }
    DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      return false;
    }
    if (waited >= kReplaceRetryMillis) {
      return false;
    }
    Sleep(pause);
  }
}

bool removeFile(const std::string& path) {
  std::wstring wide;
  return widePath(path, &wide) && DeleteFileW(wide.c_str()) != 0;
}

char* mapFile(const std::string& path, size_t size) {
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
  // Copy-on-write: the renderer may write into its text without touching the file.
  HANDLE mapping =
      fits ? CreateFileMappingW(file, nullptr, PAGE_WRITECOPY, 0, 0, nullptr) : nullptr;
  CloseHandle(file);
  if (!mapping) {
    return nullptr;
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0);
  CloseHandle(mapping);
  return static_cast<char*>(view);
}

void unmapFile(char* data, size_t /*size*/) { UnmapViewOfFile(data); }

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

// The C runtime's text mode would write every line feed as CR LF.
void prepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
