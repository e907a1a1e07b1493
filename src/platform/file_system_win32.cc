// Windows implementation of the file-system layer. Paths go to the ANSI functions of the C
// runtime and of Win32 as the bytes they are, without any character-set conversion; Windows
// itself takes both the backslash and the slash as separators.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/file_system.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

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
  if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  status->size =
      static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  status->modifiedNanos = unixNanos(data.ftLastWriteTime);
  status->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

bool identifyFile(const std::string& path, FileIdentity* identity) {
  if (path.empty()) {
    return false;
  }
  // No access rights are needed to read a file's identity; backup semantics let folders open too.
  HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
  if (path.empty()) {
    return nullptr;
  }
  FILE* file = fopen(path.c_str(), mode);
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
    // Created exclusively, so an existing file of that name is never taken over.
    int fd = _open(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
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
      DeleteFileA(candidate.c_str());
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
  DWORD pause = 1;
  for (DWORD waited = 0;; waited += pause, pause = pause < 64 ? pause * 2 : pause) {
    if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return true;
    }
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
      return false;
    }
    DWORD attributes = GetFileAttributesA(target.c_str());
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

bool removeFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

char* mapFile(const std::string& path, size_t size) {
  // The bytes between the file's end and the end of its last page read as zero: that is the
  // NUL. A file that ends exactly on a page boundary has no such byte and is read instead.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  if (size == 0 || size % system.dwPageSize == 0) {
    return nullptr;
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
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
      fits ? CreateFileMappingA(file, nullptr, PAGE_WRITECOPY, 0, 0, nullptr) : nullptr;
  CloseHandle(file);
  if (!mapping) {
    return nullptr;
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0);
  CloseHandle(mapping);
  return static_cast<char*>(view);
}

void unmapFile(char* data, size_t /*size*/) { UnmapViewOfFile(data); }

// The C runtime's text mode would write every line feed as CR LF.
void prepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
