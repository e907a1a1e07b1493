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
#include "platform/file_time_win32.h"
#include "platform/folders.h"
#include "platform/pending_files.h"
#include "platform/read_stream.h"
#include "platform/read_to_end.h"
#include "platform/real_path.h"
#include "platform/system_error.h"
#include "platform/temp_names.h"
#include "platform/wide_text_win32.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// (after windows.h, which it needs)
#include <winioctl.h>

#include <map>
#include <mutex>
#include <vector>

namespace {

// How long a replacement that an open handle blocks is tried again, in milliseconds.
const DWORD kReplaceRetryMillis = 2000;

// Where the folder part of a path ends: after its last separator or drive colon.
std::string::size_type folderLength(const std::string& path) {
  std::string::size_type last = path.find_last_of("\\/:");
  return last == std::string::npos ? 0 : last + 1;
}

}  // namespace

namespace {

// Stores GetLastError()'s message in `err` (when there is one); returns false, for the caller
// to return.
bool failWithSystemError(std::string* err) {
  DWORD code = GetLastError();
  if (err) {
    *err = systemErrorText(code);
  }
  return false;
}

// Stores the C runtime's message for `code` (an errno value); returns false.
bool failWithErrno(int code, std::string* err) {
  if (err) {
    *err = strerror(code);
  }
  return false;
}

// Stores that `path` is no usable name (empty, or not UTF-8); returns false.
bool failWithBadPath(std::string* err) {
  if (err) {
    *err = "No such file or directory";
  }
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
// The temporary folders already cleared by this process, with their entries among the pending
// files.
std::map<std::string, PendingEntry> sweptFolders;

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
    if (sweptFolders.count(folder) != 0 || !beginPendingChange()) {
      return;
    }
    sweptFolders[folder] = registerPendingFile(PendingKind::TempFolder, folder.c_str());
    endPendingChange();
  }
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

// The status of an open file (defined below, beside stat).
bool statOpenFile(HANDLE handle, FileStatus* status);

// A file open for writing, by its C runtime descriptor; for a temporary page, with its entry
// among the pending files, which it keeps after it is closed until the file is gone.
class WindowsWriteHandle : public WriteHandle {
 public:
  explicit WindowsWriteHandle(int fd, PendingEntry pending = nullptr) : entry(pending), fd_(fd) {}
  ~WindowsWriteHandle() override { closeFile(nullptr); }

  /// Takes the file `fd` made for it, registered as `pending`.
  void adopt(int fd, PendingEntry pending) {
    fd_ = fd;
    entry = pending;
  }

  bool write(const char* data, size_t size, std::string* err) override {
    while (size > 0) {
      // At most a gigabyte a call, which _write takes.
      unsigned ask = static_cast<unsigned>(size < (size_t{1} << 30) ? size : size_t{1} << 30);
      int n = _write(fd_, data, ask);
      if (n < 0) {
        return failWithErrno(errno, err);
      }
      if (n == 0) {
        return failWithErrno(ENOSPC, err);
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool setPermissions(uint32_t, std::string*) override {
    // A new file takes its permissions from its folder, as the page it replaces did.
    return true;
  }

  bool setModifiedTime(int64_t nanos, std::string* err) override {
    int64_t ticks = nanos / 100 + kFileTimeUnixOffset;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xffffffffu);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return SetFileTime(handle(), nullptr, nullptr, &time) != 0 || failWithSystemError(err);
  }

  bool status(FileStatus* status, std::string* err) override {
    return statOpenFile(handle(), status) || failWithSystemError(err);
  }

  HANDLE handle() const { return reinterpret_cast<HANDLE>(_get_osfhandle(fd_)); }

  bool closeFile(std::string* err) {
    if (fd_ < 0) {
      return true;
    }
    int fd = fd_;
    fd_ = -1;
    return _close(fd) == 0 || failWithErrno(errno, err);
  }

  PendingEntry entry;

 private:
  int fd_;
};

// The status of an open file.
bool statOpenFile(HANDLE handle, FileStatus* status) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  fillStatus(info, GetFileType(handle), status);
  return true;
}

// The C runtime's error number for the Windows error `error` of making a file, as the runtime's
// own functions give it.
int errorNumberOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return ENOENT;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_NOT_ENOUGH_QUOTA:
      return ENOMEM;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_FAIL_I24:
    case ERROR_DRIVE_LOCKED:
      return EACCES;
    default:
      // The errors of a write-protected or shared medium, from ERROR_WRITE_PROTECT to
      // ERROR_SHARING_BUFFER_EXCEEDED.
      return error >= ERROR_WRITE_PROTECT && error <= ERROR_SHARING_BUFFER_EXCEEDED ? EACCES
                                                                                    : EINVAL;
  }
}

// Creates the new file `wide` for writing and gives its descriptor; -1, with the error number in
// `code`, when it cannot. Every other handle may share it, deletion too: a run that is
// interrupted removes its temporary files while its threads still write them, which a file the
// C runtime opens (sharing no deletion) would refuse.
int createShared(const std::wstring& wide, int* code) {
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *code = errorNumberOf(GetLastError());
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    *code = errno;
    CloseHandle(file);
    DeleteFileW(wide.c_str());
    return -1;
  }
  *code = 0;
  return fd;
}

// Makes a new temporary file in `folder`, named with `leader`, the page's name `base` and this
// process's id; stores its error number in `code` when it fails.
bool createIn(const std::string& folder, const std::string& leader, const std::string& base,
              TempFile* temp, int* code, std::string* err) {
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
      *code = ENOENT;
      return failWithBadPath(err);
    }
    // What the new file needs is allocated before it is made: memory that runs out then
    // leaves no file behind.
    std::unique_ptr<WindowsWriteHandle> handle(new WindowsWriteHandle(-1, nullptr));
    std::string path = candidate;
    // Made and registered in one step, so that an interrupt never leaves it behind; created
    // exclusively, so an existing file of that name is never taken over.
    if (!beginPendingChange()) {
      *code = EINTR;
      return failWithErrno(EINTR, err);
    }
    int fd = createShared(wide, code);
    PendingEntry entry = nullptr;
    if (fd >= 0) {
      try {
        entry = registerPendingFile(PendingKind::TempFile, candidate.c_str());
      } catch (const std::bad_alloc&) {
        _close(fd);
        DeleteFileW(wide.c_str());
        endPendingChange();
        throw;
      }
    }
    endPendingChange();
    if (fd < 0) {
      if (*code == EEXIST) {
        continue;
      }
      if (*code != EACCES && name.size() > leader.size() + 32) {
        limit = (name.size() - leader.size()) / 2;
        continue;
      }
      return failWithErrno(*code, err);
    }
    handle->adopt(fd, entry);
    temp->path = std::move(path);
    temp->handle = std::move(handle);
    return true;
  }
  *code = EEXIST;
  return failWithErrno(EEXIST, err);
}

// The file that an existing link `path` finally leads to, as Windows resolves it; `path` when
// it cannot be told.
std::string finalPathOf(const std::string& path, const std::wstring& wide) {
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

// The part of a symbolic link's or a junction's reparse data that names its target (the
// layout the system defines for both; a junction has no flags).
struct LinkReparseData {
  ULONG tag;
  USHORT dataLength;
  USHORT reserved;
  USHORT substituteOffset;
  USHORT substituteLength;
  USHORT printOffset;
  USHORT printLength;
};
const ULONG kSymbolicLinkTag = 0xA000000CUL;
const ULONG kJunctionTag = 0xA0000003UL;
const ULONG kRelativeLinkFlag = 1;

// What the link `wide` itself names, whether or not that exists: a relative target, or an
// absolute one. False for a reparse point that is no link, or one that cannot be read.
bool readLinkTarget(const std::wstring& wide, std::string* target, bool* relative) {
  HANDLE handle = CreateFileW(
      wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const DWORD kSize = 16 * 1024;  // the largest reparse data there is
  std::vector<unsigned char> data(kSize);
  DWORD got = 0;
  bool read = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), kSize, &got,
                              nullptr) != 0;
  CloseHandle(handle);
  LinkReparseData head;
  if (!read || got < sizeof head) {
    return false;
  }
  memcpy(&head, data.data(), sizeof head);
  size_t names = sizeof head;  // where the names begin: after the flags, for a link
  ULONG flags = 0;
  if (head.tag == kSymbolicLinkTag) {
    if (got < names + sizeof flags) {
      return false;
    }
    memcpy(&flags, data.data() + names, sizeof flags);
    names += sizeof flags;
  } else if (head.tag != kJunctionTag) {
    return false;
  }
  size_t start = names + head.substituteOffset;
  if (start + head.substituteLength > got || head.substituteLength == 0) {
    return false;
  }
  std::wstring name(head.substituteLength / sizeof(wchar_t), L'\0');
  memcpy(&name[0], data.data() + start, head.substituteLength);
  // An absolute target is in the system's own namespace: "\??\C:\...".
  if (name.compare(0, 4, L"\\??\\") == 0) {
    name.erase(0, 4);
  }
  *relative = head.tag == kSymbolicLinkTag && (flags & kRelativeLinkFlag) != 0;
  *target = wideToUtf8(name.c_str());
  return true;
}

// The file that writing `path` writes to: a chain of links followed to its last target, which
// need not exist. A relative target counts from the folder of the link that names it.
std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    std::wstring wide;
    if (!widePath(current, &wide)) {
      return current;
    }
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      return current;
    }
    std::string target;
    bool relative = false;
    if (!readLinkTarget(wide, &target, &relative)) {
      // Another kind of reparse point: where Windows itself resolves it.
      return finalPathOf(current, wide);
    }
    current = relative ? current.substr(0, folderLength(current)) + target : target;
  }
  return current;
}

// Makes the temporary file in velmora's own hidden folder beside the page, or beside the page
// itself where that folder cannot be used.
bool createTempFile(const std::string& path, TempFile* temp, std::string* err) {
  std::string::size_type split = folderLength(path);
  std::string folder = path.substr(0, split);
  std::string base = path.substr(split);
  std::string hidden = folder + kTempFolderName;
  std::wstring wideHidden;
  int code = 0;
  if (widePath(hidden, &wideHidden)) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (!CreateDirectoryW(wideHidden.c_str(), nullptr) &&
          GetLastError() != ERROR_ALREADY_EXISTS) {
        break;
      }
      SetFileAttributesW(wideHidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
      sweepTempFolder(hidden);
      if (createIn(hidden + "\\", "", base, temp, &code, err)) {
        return true;
      }
      // Another run may have removed the empty folder in between: make it again.
      if (code != ENOENT) {
        break;
      }
    }
  }
  // A folder velmora cannot use: the temporary file goes beside the page.
  return createIn(folder, ".", base, temp, &code, err);
}

// Removes velmora's hidden folder that held the temporary file `tempPath` once it is empty, so
// that no empty folder of velmora's stays in a published folder, however the run ends later.
// It stays while other temporary files are in it (the removal fails then), and a run that
// finds it gone makes it again.
void releaseTempFolder(const std::string& tempPath) {
  std::string::size_type split = folderLength(tempPath);
  if (split == 0) {
    return;
  }
  std::string folder = tempPath.substr(0, split - 1);
  std::string::size_type nameAt = folderLength(folder);
  if (folder.compare(nameAt, std::string::npos, kTempFolderName) != 0) {
    return;
  }
  std::wstring wide;
  if (widePath(folder, &wide)) {
    RemoveDirectoryW(wide.c_str());
  }
}

class WindowsFileSystem : public FileSystem {
 public:
  ~WindowsFileSystem() override {
    std::lock_guard<std::mutex> hold(sweptLock);
    for (const auto& folder : sweptFolders) {
      if (!beginPendingChange()) {
        break;
      }
      std::wstring wide;
      // Fails, as it should, while other runs still use the folder.
      if (widePath(folder.first, &wide)) {
        RemoveDirectoryW(wide.c_str());
      }
      forgetPendingFile(folder.second);
      endPendingChange();
    }
    sweptFolders.clear();
  }

  bool stat(const std::string& path, FileStatus* status, std::string* err) override {
    std::wstring wide;
    if (!widePath(path, &wide)) {
      return failWithBadPath(err);
    }
    // No access rights are needed to read a file's status and identity; backup semantics let
    // folders open too. One call gives the 64-bit size, the time in the 100-nanosecond steps
    // the file system keeps, the kind and the identity.
    HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return failWithSystemError(err);
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(handle, &info) != 0;
    std::string reason;
    if (!known) {
      failWithSystemError(&reason);
    }
    DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (!known) {
      // A device such as NUL has no file information, yet it can be written.
      memset(&info, 0, sizeof info);
      DWORD attributes = GetFileAttributesW(wide.c_str());
      if (type == FILE_TYPE_DISK || attributes == INVALID_FILE_ATTRIBUTES) {
        if (err) {
          *err = reason;
        }
        return false;
      }
    }
    fillStatus(info, type, status);
    return true;
  }

  ReadOutcome readWholeFile(const std::string& path, bool regular, size_t expected,
                            std::unique_ptr<char[]>* buffer, size_t* size,
                            std::string* err) override {
    std::wstring wide;
    if (!widePath(path, &wide)) {
      failWithBadPath(err);
      return ReadOutcome::CannotOpen;
    }
    int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
      failWithErrno(errno, err);
      return ReadOutcome::CannotOpen;
    }
    auto readSome = [fd](char* into, size_t count) -> long {
      return _read(fd, into, static_cast<unsigned>(count));
    };
    bool read = readToEnd(readSome, regular, expected, buffer, size);
    if (!read) {
      failWithErrno(errno, err);
    }
    _close(fd);
    return read ? ReadOutcome::Read : ReadOutcome::CannotRead;
  }

  const char* mapFile(const std::string& path, size_t size) override {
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
    HANDLE mapping =
        fits ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
    CloseHandle(file);
    if (!mapping) {
      return nullptr;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    return static_cast<const char*>(view);
  }

  void unmapFile(const char* data, size_t /*size*/) override { UnmapViewOfFile(data); }

  WriteTarget examineWriteTarget(const std::string& path) override {
    WriteTarget target;
    target.exists = stat(path, &target.status, nullptr);
    target.path =
        target.exists && target.status.kind != FileKind::Regular ? path : resolveLinks(path);
    return target;
  }

  std::unique_ptr<WriteHandle> openForWriting(const std::string& path, std::string* err) override {
    std::wstring wide;
    if (!widePath(path, &wide)) {
      failWithBadPath(err);
      return nullptr;
    }
    int fd = _wopen(wide.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
      failWithErrno(errno, err);
      return nullptr;
    }
    return std::unique_ptr<WriteHandle>(new WindowsWriteHandle(fd));
  }

  bool appendToFile(const std::string& path, const std::string& header, const std::string& text,
                    std::string* err) override {
    std::wstring wide;
    if (!widePath(path, &wide)) {
      return failWithBadPath(err);
    }
    // There already, or made here whole: a file that another run made meanwhile is appended to.
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Append access alone: the system puts every write at the file's end as it then stands,
      // whatever other handles write meanwhile.
      HANDLE handle = CreateFileW(wide.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        return appendAll(handle, text, err);
      }
      if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return failWithSystemError(err);
      }
      bool exists = false;
      if (makeWhole(path, wide, header + text, &exists, err)) {
        return true;
      }
      if (!exists) {
        return false;
      }
    }
    return failWithErrno(ENOENT, err);
  }

  // Makes the file `path` with `text` in one step: written under a temporary name of its own,
  // then given its name, so that no other run sees it without its first line. False with
  // `exists` set when another run made it first.
  bool makeWhole(const std::string& path, const std::wstring& wide, const std::string& text,
                 bool* exists, std::string* err) {
    TempFile temp;
    if (!createTempFile(path, &temp, err)) {
      return false;
    }
    WindowsWriteHandle* handle = static_cast<WindowsWriteHandle*>(temp.handle.get());
    std::wstring wideTemp;
    if (!handle->write(text.data(), text.size(), err) || !handle->closeFile(err) ||
        !widePath(temp.path, &wideTemp)) {
      removeTempFile(&temp, nullptr);
      return false;
    }
    bool moved = false;
    DWORD error = ERROR_OPERATION_ABORTED;
    if (beginPendingChange()) {
      moved = MoveFileExW(wideTemp.c_str(), wide.c_str(), 0) != 0;
      error = GetLastError();
      if (moved) {
        forgetPendingFile(handle->entry);
        handle->entry = nullptr;
      }
      endPendingChange();
    }
    if (moved) {
      temp.handle.reset();
      return true;
    }
    removeTempFile(&temp, nullptr);
    *exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    SetLastError(error);
    return failWithSystemError(err);
  }

  // Writes all of `text` at the end of the file open for appending as `handle`, and closes it.
  // The file is locked meanwhile: where appending is a seek to the end and a write (as Wine
  // has it), two runs appending at once would write over each other's lines.
  static bool appendAll(HANDLE handle, const std::string& text, std::string* err) {
    OVERLAPPED whole = {};
    bool locked = LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    const char* data = text.data();
    size_t size = text.size();
    bool written = true;
    while (written && size > 0) {
      DWORD ask = static_cast<DWORD>(size < (size_t{1} << 30) ? size : size_t{1} << 30);
      DWORD done = 0;
      written = WriteFile(handle, data, ask, &done, nullptr) != 0 || failWithSystemError(err);
      if (written && done == 0) {
        written = failWithErrno(ENOSPC, err);
      }
      data += done;
      size -= done;
    }
    if (locked) {
      OVERLAPPED again = {};
      UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &again);
    }
    bool closed = CloseHandle(handle) != 0 || !written || failWithSystemError(err);
    return written && closed;
  }

  bool createTempFileBeside(const std::string& path, TempFile* temp, std::string* err) override {
    if (!createTempFile(path, temp, err)) {
      return false;
    }
    FileStatus made;
    HANDLE handle = static_cast<WindowsWriteHandle*>(temp->handle.get())->handle();
    if (statOpenFile(handle, &made)) {
      temp->madeNanos = made.modifiedNanos;
      temp->identity = made.identity;
    }
    return true;
  }

  bool putInPlace(TempFile* temp, const std::string& target, std::string* err) override {
    // Closed first: Windows moves a file only while every handle to it shares deletion, and
    // other programs may hold one for a moment (below).
    WindowsWriteHandle* handle = static_cast<WindowsWriteHandle*>(temp->handle.get());
    if (!handle->closeFile(err)) {
      return false;
    }
    // Windows refuses to replace a file while any handle to it is open, and other programs (or
    // another velmora reading the page's identity) may hold one for a moment: such a refusal
    // is tried again for a while. A folder or a read-only file in the way is refused at once.
    std::wstring wideSource, wideTarget;
    if (!widePath(temp->path, &wideSource) || !widePath(target, &wideTarget)) {
      return failWithBadPath(err);
    }
    DWORD pause = 1;
    for (DWORD waited = 0;; waited += pause, pause = pause < 64 ? pause * 2 : pause) {
      // Moved and forgotten in one step: an interrupt now must not remove the name, which
      // another run may take at once.
      if (!beginPendingChange()) {
        return failWithErrno(EINTR, err);
      }
      bool moved =
          MoveFileExW(wideSource.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
      DWORD error = GetLastError();
      if (moved) {
        forgetPendingFile(handle->entry);
        handle->entry = nullptr;
      }
      endPendingChange();
      if (moved) {
        temp->handle.reset();
        releaseTempFolder(temp->path);
        return true;
      }
      SetLastError(error);
      if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
        return failWithSystemError(err);
      }
      DWORD attributes = GetFileAttributesW(wideTarget.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES ||
          (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0 ||
          waited >= kReplaceRetryMillis) {
        SetLastError(error);
        return failWithSystemError(err);
      }
      Sleep(pause);
    }
  }

  bool removeFile(const std::string& path, std::string* err) override {
    std::wstring wide;
    if (!widePath(path, &wide)) return failWithBadPath(err);
    return DeleteFileW(wide.c_str()) != 0 || failWithSystemError(err);
  }

  bool removeFolder(const std::string& path, std::string* err) override {
    std::wstring wide;
    if (!widePath(path, &wide)) return failWithBadPath(err);
    return RemoveDirectoryW(wide.c_str()) != 0 || failWithSystemError(err);
  }

  bool removeTempFile(TempFile* temp, std::string* err) override {
    WindowsWriteHandle* handle = static_cast<WindowsWriteHandle*>(temp->handle.get());
    PendingEntry entry = nullptr;
    if (handle) {
      handle->closeFile(nullptr);
      entry = handle->entry;
    }
    bool removed = false;
    if (beginPendingChange()) {
      std::wstring wide;
      removed = widePath(temp->path, &wide) &&
                (DeleteFileW(wide.c_str()) != 0 || failWithSystemError(err));
      forgetPendingFile(entry);
      endPendingChange();
    }
    temp->handle.reset();
    if (removed) {
      releaseTempFolder(temp->path);
    }
    return removed;
  }

  int64_t now() override {
    // The system time in the steps that it advances by, which is what files are dated by.
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    return unixNanos(time);
  }

  int64_t timeTick() const override { return 100; }

  std::unique_ptr<ReadHandle> openForReading(const std::string& path, std::string* err) override {
    return openReadStream(path, err);
  }

  ListOutcome listFolder(const std::string& path, std::vector<FolderEntry>* entries,
                         std::string* reason) override {
    return ::listFolder(path, entries, reason);
  }

  bool realPath(const std::string& path, std::string* resolved) override {
    return ::realPath(path, resolved);
  }
};

}  // namespace

std::unique_ptr<FileSystem> newRealFileSystem() {
  return std::unique_ptr<FileSystem>(new WindowsFileSystem);
}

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

FILE* openFile(const std::string& path, const char* mode, std::string* err) {
  std::wstring wide, wideMode;
  if (!widePath(path, &wide) || !utf8ToWide(mode, &wideMode)) {
    failWithBadPath(err);
    return nullptr;
  }
  FILE* file = _wfopen(wide.c_str(), wideMode.c_str());
  if (!file) {
    failWithErrno(errno, err);
    return nullptr;
  }
  // A folder is never a file to read or write, whatever the C runtime lets through.
  struct _stat64 st;
  if (_fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFDIR) {
    fclose(file);
    if (err) {
      *err = "Is a directory";
    }
    return nullptr;
  }
  return file;
}

std::string systemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? wideToUtf8(text) : "error " + std::to_string(code);
  if (text) {
    LocalFree(text);
  }
  // The system's messages end with a line break and often a full stop.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}
