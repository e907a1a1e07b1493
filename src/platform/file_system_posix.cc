// POSIX implementation of the file-system layer. velmora's paths use backslashes; this is where
// they become the slashes that POSIX file systems expect.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/pending_files.h"
#include "platform/read_to_end.h"
#include "platform/temp_names.h"

namespace {

void fillStatus(const struct stat& st, FileStatus* status) {
  status->size = static_cast<int64_t>(st.st_size);
  status->modifiedNanos = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                          static_cast<int64_t>(st.st_mtim.tv_nsec);
  status->kind = S_ISREG(st.st_mode)   ? FileKind::Regular
                 : S_ISDIR(st.st_mode) ? FileKind::Directory
                                       : FileKind::Other;
  status->permissions = static_cast<uint32_t>(st.st_mode & 07777);
  status->identity.device = static_cast<uint64_t>(st.st_dev);
  status->identity.index = static_cast<uint64_t>(st.st_ino);
}

// The folder part of a native path, with its final slash ("" for a bare name).
std::string folderOf(const std::string& native) {
  std::string::size_type slash = native.rfind('/');
  return slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
}

// Either of strerror_r's two forms: the XSI one returns a status, the GNU one the text.
[[maybe_unused]] const char* errorText(int, const char* buffer) { return buffer; }
[[maybe_unused]] const char* errorText(const char* text, const char*) { return text; }

// The system's message for the error number `code`.
std::string errorNumberText(int code) {
  char buffer[256] = "";
  return errorText(strerror_r(code, buffer, sizeof buffer), buffer);
}

// Stores the message for `code` in `err` (when there is one); returns false, for the caller to
// return.
bool fail(int code, std::string* err) {
  if (err) *err = errorNumberText(code);
  return false;
}

// The longest name a file system here takes; a shorter one is tried where a name is refused.
const size_t kNameLimit = 255;

// Takes the lock that says the temporary page open as `fd` is in use; it lasts as long as the
// file is open, and ends with the process however it ends. Where the system has them, the lock
// belongs to the open file rather than to the process, so that the threads of a batch tell
// their files apart.
bool lockTempFile(int fd) {
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
#else
  return fcntl(fd, F_SETLK, &lock) == 0;
#endif
}

// True when the lock was refused because another run holds it (not because the file system
// has no locks).
bool lockIsHeld() { return errno == EAGAIN || errno == EACCES; }

// True when the open file `fd` still has a name; stores its time in `madeNanos`.
bool stillNamed(int fd, int64_t* madeNanos) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_nlink == 0) return false;
  FileStatus status;
  fillStatus(st, &status);
  *madeNanos = status.modifiedNanos;
  return true;
}

// True when the open file `fd` is still the file that `name` names.
bool isFileNamed(int fd, const std::string& name) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Removes the temporary page `name` when no run holds it: one that a run killed outright left
// behind. False when a run holds it, or it cannot be told.
bool removeIfAbandoned(const std::string& name) {
#ifndef F_OFD_SETLK
  // A lock of the process's own would be granted to itself: its own files are in use.
  if (isPendingFile(PendingKind::TempFile, name.c_str())) return false;
#endif
  int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT;  // gone meanwhile: the name is free again
  bool removed = lockTempFile(fd) && isFileNamed(fd, name) && unlink(name.c_str()) == 0;
  close(fd);
  return removed;
}

// The path that a chain of symbolic links starting at `path` ends at.
std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    ssize_t length = readlink(current.c_str(), &target[0], target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return current;
    target.resize(static_cast<size_t>(length));
    current = target[0] == '/' ? target : folderOf(current) + target;
  }
  return current;
}

size_t mappedLength(size_t size) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (size / page + 1) * page;  // always one byte more than the file: the NUL
}

// A file open for writing, by its descriptor.
class PosixWriteHandle : public WriteHandle {
 public:
  explicit PosixWriteHandle(int fd) : fd_(fd) {}
  ~PosixWriteHandle() override { closeFile(nullptr); }

  bool write(const char* data, size_t size, std::string* err) override {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(errno, err);
      if (n == 0) return fail(EIO, err);
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool setPermissions(uint32_t permissions, std::string* err) override {
    return fchmod(fd_, static_cast<mode_t>(permissions)) == 0 || fail(errno, err);
  }

  bool setModifiedTime(int64_t nanos, std::string* err) override {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(nanos / 1000000000);
    times[1].tv_nsec = static_cast<long>(nanos % 1000000000);
    if (times[1].tv_nsec < 0) {
      times[1].tv_nsec += 1000000000;
      times[1].tv_sec -= 1;
    }
    return futimens(fd_, times) == 0 || fail(errno, err);
  }

  bool closeFile(std::string* err) {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    // A close that a signal interrupted has closed the file all the same.
    return close(fd) == 0 || errno == EINTR || fail(errno, err);
  }

 private:
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  bool stat(const std::string& path, FileStatus* status, std::string* err) override {
    struct stat st;
    if (path.empty()) return fail(ENOENT, err);
    if (::stat(nativePath(path).c_str(), &st) != 0) return fail(errno, err);
    fillStatus(st, status);
    return true;
  }

  ReadOutcome readWholeFile(const std::string& path, bool regular, size_t expected,
                            std::unique_ptr<char[]>* buffer, size_t* size,
                            std::string* err) override {
    int fd = open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      fail(errno, err);
      return ReadOutcome::CannotOpen;
    }
    auto readSome = [fd](char* into, size_t count) -> long {
      ssize_t n;
      do {
        n = read(fd, into, count);
      } while (n < 0 && errno == EINTR);
      return static_cast<long>(n);
    };
    bool read = readToEnd(readSome, regular, expected, buffer, size);
    int reason = errno;
    close(fd);
    if (read) return ReadOutcome::Read;
    fail(reason, err);
    // A folder opens on POSIX, but cannot be read as a file.
    return reason == EISDIR ? ReadOutcome::CannotOpen : ReadOutcome::CannotRead;
  }

  const char* mapFile(const std::string& path, size_t size) override {
    // Zeroed memory one page longer than the file, with the file mapped over its start: the
    // bytes after the file's end are zero, so the text ends with a NUL whatever its size.
    size_t length = mappedLength(size);
    void* area = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    int fd = open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    bool mapped = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  static_cast<uint64_t>(st.st_size) == size &&
                  mmap(area, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) != MAP_FAILED;
    if (fd >= 0) close(fd);
    if (!mapped) {
      munmap(area, length);
      return nullptr;
    }
    registerPendingFile(PendingKind::Mapping, nativePath(path).c_str(),
                        static_cast<const char*>(area), length);
    return static_cast<const char*>(area);
  }

  void unmapFile(const char* data, size_t size) override {
    forgetPendingMapping(data);
    munmap(const_cast<char*>(data), mappedLength(size));
  }

  WriteTarget examineWriteTarget(const std::string& path) override {
    WriteTarget target;
    std::string native = nativePath(path);
    struct stat st;
    target.path = native;
    if (lstat(native.c_str(), &st) != 0) return target;
    if (!S_ISLNK(st.st_mode)) {
      fillStatus(st, &target.status);
      target.exists = true;
      return target;
    }
    // A link: what it leads to decides. Through /dev/stdout, say, a pipe is reached by the
    // kernel's own links, which only the path itself can be opened by.
    target.exists = ::stat(native.c_str(), &st) == 0;
    if (target.exists) fillStatus(st, &target.status);
    if (!target.exists || target.status.kind == FileKind::Regular) {
      target.path = resolveLinks(native);
    }
    return target;
  }

  std::unique_ptr<WriteHandle> openForWriting(const std::string& path, std::string* err) override {
    int fd = open(nativePath(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      fail(errno, err);
      return nullptr;
    }
    return std::unique_ptr<WriteHandle>(new PosixWriteHandle(fd));
  }

  bool createTempFileBeside(const std::string& path, TempFile* temp, std::string* err) override {
    std::string native = nativePath(path);
    std::string folder = folderOf(native);
    std::string base = native.substr(folder.size());
    size_t limit = kNameLimit;
    int cleared = 0;  // abandoned files removed at this slot
    for (int slot = 0, attempt = 0; slot < 100 && attempt < 1000; ++attempt) {
      std::string candidate = folder + slotTempName(base, slot, limit);
      // 0666 less the umask: the page gets the permissions a plainly created file would get.
      int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        // Between its making and its lock, another run may take the new file for one left
        // behind and remove it: then it has no name any more, and the slot is tried again.
        bool locked = lockTempFile(fd) || !lockIsHeld();
        if (!locked || !stillNamed(fd, &temp->madeNanos)) {
          close(fd);
          continue;
        }
        temp->path = candidate;
        temp->handle.reset(new PosixWriteHandle(fd));
        registerPendingFile(PendingKind::TempFile, candidate.c_str());
        return true;
      }
      if (errno == EEXIST) {
        // Another run writes the same page now, or a killed run left its file behind.
        if (cleared < 3 && removeIfAbandoned(candidate)) {
          ++cleared;
        } else {
          ++slot;
          cleared = 0;
        }
      } else if (errno == ENAMETOOLONG && limit > 32) {
        limit /= 2;  // the file system counts names its own way: try a shorter one
      } else {
        return fail(errno, err);
      }
    }
    return fail(EEXIST, err);
  }

  bool putInPlace(TempFile* temp, const std::string& target, std::string* err) override {
    // Renamed while still open, and so still locked: a run that sees it can never take it for
    // one left behind.
    bool renamed = rename(temp->path.c_str(), nativePath(target).c_str()) == 0;
    int reason = errno;
    if (renamed) forgetPendingFile(PendingKind::TempFile, temp->path.c_str());
    std::string closeError;
    bool closed = static_cast<PosixWriteHandle*>(temp->handle.get())->closeFile(&closeError);
    temp->handle.reset();
    if (!renamed) return fail(reason, err);
    if (!closed && err) *err = closeError;
    return closed;
  }

  bool removeTempFile(TempFile* temp, std::string* err) override {
    temp->handle.reset();
    forgetPendingFile(PendingKind::TempFile, temp->path.c_str());
    return unlink(temp->path.c_str()) == 0 || fail(errno, err);
  }

  int64_t now() override {
    // The file system dates a file by the coarse clock, which may lag the precise one.
    struct timespec time;
#ifdef CLOCK_REALTIME_COARSE
    if (clock_gettime(CLOCK_REALTIME_COARSE, &time) != 0) clock_gettime(CLOCK_REALTIME, &time);
#else
    clock_gettime(CLOCK_REALTIME, &time);
#endif
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + static_cast<int64_t>(time.tv_nsec);
  }

  int64_t timeTick() const override { return 1; }
};

}  // namespace

std::unique_ptr<FileSystem> newRealFileSystem() {
  return std::unique_ptr<FileSystem>(new PosixFileSystem);
}

std::string nativePath(const std::string& path) {
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

std::string shownPath(const std::string& path) { return nativePath(path); }

FILE* openFile(const std::string& path, const char* mode, std::string* err) {
  if (path.empty()) {
    fail(ENOENT, err);
    return nullptr;
  }
  // POSIX streams make no difference between text and binary mode.
  std::string posixMode;
  for (const char* m = mode; *m; ++m) {
    if (*m != 't') posixMode += *m;
  }
  FILE* file = fopen(nativePath(path).c_str(), posixMode.c_str());
  if (!file) {
    fail(errno, err);
    return nullptr;
  }
  // A folder opens fine on POSIX but cannot be read or written as a file.
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
    fclose(file);
    fail(EISDIR, err);
    return nullptr;
  }
  return file;
}
