// POSIX implementation of the file-system layer. velmora's paths use backslashes; this is where
// they become the slashes that POSIX file systems expect.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/pending_files.h"
#include "platform/read_stream.h"
#include "platform/read_to_end.h"
#include "platform/real_path.h"
#include "platform/signals_posix.h"
#include "platform/system_error.h"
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

// The permission bits a temporary page has while velmora writes it: writable by its owner
// only, which no page and hardly any file of a user has. They say that a run of velmora made
// it; the page's own bits are given just before it is put in place.
const mode_t kTempFileMode = 0200;

// True when `st` is a temporary page that a run of velmora made and has not finished.
bool isUnfinishedTempFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 07777) == kTempFileMode;
}

// True when the open file `fd` still has a name; stores its time in `madeNanos`.
bool stillNamed(int fd, int64_t* madeNanos, FileIdentity* identity) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_nlink == 0) return false;
  FileStatus status;
  fillStatus(st, &status);
  *madeNanos = status.modifiedNanos;
  *identity = status.identity;
  return true;
}

// True when `a` and `b` are one file.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary page `name` when it is one that a run killed outright left behind: made
// by velmora, unfinished and held by no run. Anything else of that name (a user's file, a FIFO,
// a link) is left alone, and nothing here waits. True when the name is free now.
bool removeIfAbandoned(const std::string& name) {
  struct stat named;
  if (lstat(name.c_str(), &named) != 0) return errno == ENOENT;
  if (!isUnfinishedTempFile(named)) return false;
#ifndef F_OFD_SETLK
  // A lock of the process's own would be granted to itself: its own files are in use.
  if (isPendingFile(PendingKind::TempFile, name.c_str())) return false;
#endif
  int fd = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // gone meanwhile: the name is free again
  struct stat held, again;
  bool removed = fstat(fd, &held) == 0 && sameFile(held, named) && isUnfinishedTempFile(held) &&
                 lockTempFile(fd) && lstat(name.c_str(), &again) == 0 && sameFile(held, again) &&
                 unlink(name.c_str()) == 0;
  close(fd);
  return removed;
}

// Blocks the terminating signals on this thread (unless it holds them for good) and begins a
// change of the files their handlers remove; `allowed` is false when the run is ending, and
// nothing may be changed then.
class PendingChange {
 public:
  PendingChange() : holds_(!terminatingSignalsHeldForGood) {
    if (holds_) {
      sigset_t held;
      terminatingSignals(&held);
      pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    allowed_ = beginPendingChange();
  }
  ~PendingChange() {
    if (allowed_) endPendingChange();
    if (holds_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  PendingChange(const PendingChange&) = delete;
  PendingChange& operator=(const PendingChange&) = delete;
  bool allowed() const { return allowed_; }

 private:
  bool holds_;  // false on a thread that holds the signals back for good
  sigset_t before_{};
  bool allowed_;
};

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

// A file open for writing, by its descriptor. For a temporary page, its entry among the
// pending files, and the permission bits it gets when it is put in place.
class PosixWriteHandle : public WriteHandle {
 public:
  explicit PosixWriteHandle(int fd, PendingEntry pending = nullptr, uint32_t finalPermissions = 0)
      : entry(pending), permissions(finalPermissions), fd_(fd) {}

  /// Takes the file `fd` made for it, registered as `pending`.
  void adopt(int fd, PendingEntry pending) {
    fd_ = fd;
    entry = pending;
  }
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

  bool setPermissions(uint32_t bits, std::string* err) override {
    // A temporary page keeps the bits that say it is unfinished until it is put in place.
    if (entry) {
      permissions = bits;
      return true;
    }
    return fchmod(fd_, static_cast<mode_t>(bits)) == 0 || fail(errno, err);
  }

  int fd() const { return fd_; }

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

  bool status(FileStatus* status, std::string* err) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return fail(errno, err);
    fillStatus(st, status);
    return true;
  }

  bool closeFile(std::string* err) {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    // A close that a signal interrupted has closed the file all the same.
    return close(fd) == 0 || errno == EINTR || fail(errno, err);
  }

  PendingEntry entry;
  uint32_t permissions;

 private:
  int fd_;
};

PosixWriteHandle* posixHandle(const TempFile& temp) {
  return static_cast<PosixWriteHandle*>(temp.handle.get());
}

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() {
    // What a plainly created file gets: read once, while the run has a single thread.
    mask_ = umask(0);
    umask(mask_);
    plainPermissions_ = static_cast<uint32_t>(0666 & ~mask_);
  }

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
    const char* start = static_cast<const char*>(area);
    if (mapped) {
      PendingChange change;
      std::lock_guard<std::mutex> hold(mappingsLock_);
      mappings_[start] =
          registerPendingFile(PendingKind::Mapping, nativePath(path).c_str(), start, length);
    }
    if (!mapped) {
      munmap(area, length);
      return nullptr;
    }
    return start;
  }

  void unmapFile(const char* data, size_t size) override {
    {
      PendingChange change;
      std::lock_guard<std::mutex> hold(mappingsLock_);
      auto found = mappings_.find(data);
      if (found != mappings_.end()) {
        forgetPendingFile(found->second);
        mappings_.erase(found);
      }
    }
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

  bool appendToFile(const std::string& path, const std::string& header, const std::string& text,
                    std::string* err) override {
    std::string native = nativePath(path);
    // There already, or made here whole: a file that another run made meanwhile is appended to.
    for (int attempt = 0; attempt < 100; ++attempt) {
      int fd = open(native.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd >= 0) {
        PosixWriteHandle file(fd);
        return file.write(text.data(), text.size(), err) && file.closeFile(err);
      }
      if (errno != ENOENT) return fail(errno, err);
      bool exists = false;
      if (makeWhole(native, header + text, &exists, err)) return true;
      if (!exists) return false;
    }
    return fail(ENOENT, err);
  }

  bool createTempFileBeside(const std::string& path, TempFile* temp, std::string* err) override {
    std::string native = nativePath(path);
    std::string folder = folderOf(native);
    std::string base = native.substr(folder.size());
    size_t limit = kNameLimit;
    int cleared = 0;  // abandoned files removed at this slot
    for (int slot = 0, attempt = 0; slot < kSlots && attempt < 1000; ++attempt) {
      std::string candidate = folder + slotTempName(base, slot, limit);
      // What the new file needs is allocated before it is made: memory that runs out then
      // leaves no file behind.
      TempFile made;
      made.path = candidate;
      std::unique_ptr<PosixWriteHandle> handle(
          new PosixWriteHandle(-1, nullptr, plainPermissions_));
      int fd = -1;
      PendingEntry entry = nullptr;
      {
        // Made and registered in one step, so that an interrupt never leaves it behind.
        PendingChange change;
        if (!change.allowed()) return fail(EINTR, err);
        fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kTempFileMode);
        if (fd >= 0) {
          try {
            entry = registerPendingFile(PendingKind::TempFile, candidate.c_str());
          } catch (const std::bad_alloc&) {
            unlink(candidate.c_str());
            close(fd);
            throw;
          }
        }
      }
      if (fd >= 0) {
        handle->adopt(fd, entry);
        made.handle = std::move(handle);
        // From here the file is the handle's: dropping it removes it, whatever fails.
        struct Dropper {
          PosixFileSystem* owner;
          TempFile* file;
          ~Dropper() {
            if (file) owner->dropTempFile(file, true);
          }
        } dropper{this, &made};
        // A umask that takes the owner's write bit would leave no mark: the file gets it.
        if ((mask_ & kTempFileMode) != 0) fchmod(fd, kTempFileMode);
        // Between its making and its lock, another run may take the new file for one left
        // behind and remove it: then it has no name any more, and the slot is tried again.
        bool locked = lockTempFile(fd) || !lockIsHeld();
        if (!locked || !stillNamed(fd, &made.madeNanos, &made.identity)) {
          dropper.file = nullptr;
          dropTempFile(&made, false);
          continue;
        }
        removeAbandoned(folder, base, slot, limit);
        dropper.file = nullptr;
        *temp = std::move(made);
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
    PosixWriteHandle* handle = posixHandle(*temp);
    // The page's own permission bits replace the ones that said it was unfinished; a page that
    // cannot have them stays the unfinished file it is.
    if (fchmod(handle->fd(), static_cast<mode_t>(handle->permissions)) != 0) {
      return fail(errno, err);
    }
    bool renamed = false;
    int reason = EINTR;
    {
      // Renamed while still open, and so still locked: a run that sees it can never take it
      // for one left behind. Forgotten in the same step: a signal now must not remove the
      // name, which another run may take at once.
      PendingChange change;
      if (change.allowed()) {
        renamed = rename(temp->path.c_str(), nativePath(target).c_str()) == 0;
        reason = errno;
        if (renamed) {
          forgetPendingFile(handle->entry);
          handle->entry = nullptr;
        }
      }
    }
    if (!renamed) {
      // Still the unfinished file it was, for the caller to remove.
      fchmod(handle->fd(), kTempFileMode);
      return fail(reason, err);
    }
    std::string closeError;
    bool closed = handle->closeFile(&closeError);
    temp->handle.reset();
    if (!closed && err) *err = closeError;
    return closed;
  }

  bool removeTempFile(TempFile* temp, std::string* err) override {
    return dropTempFile(temp, true) || fail(errno, err);
  }

  // Makes the file `native` with `text` in one step: written under a temporary name of its own,
  // then given its name, so that no other run sees it without its first line. False with
  // `exists` set when another run made it first.
  bool makeWhole(const std::string& native, const std::string& text, bool* exists,
                 std::string* err) {
    std::string folder = folderOf(native);
    unsigned long seed = tempSeed_++;
    std::string temp =
        folder + tempFileName(native.substr(folder.size()), getpid(), &seed, kNameLimit);
    int fd = -1;
    PendingEntry entry = nullptr;
    {
      PendingChange change;
      if (!change.allowed()) return fail(EINTR, err);
      fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) entry = registerPendingFile(PendingKind::TempFile, temp.c_str());
    }
    if (fd < 0) return fail(errno, err);
    PosixWriteHandle file(fd, entry);
    bool written = file.write(text.data(), text.size(), err) && file.closeFile(err);
    int reason = written && link(temp.c_str(), native.c_str()) != 0 ? errno : 0;
    {
      PendingChange change;
      unlink(temp.c_str());
      forgetPendingFile(file.entry);
      file.entry = nullptr;
    }
    if (!written) return false;
    if (reason == 0) return true;
    *exists = reason == EEXIST;
    if (*exists) return false;
    // A file system without links: the file is made and written at once, as close to whole
    // as that goes.
    fd = open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      *exists = errno == EEXIST;
      return fail(errno, err);
    }
    PosixWriteHandle direct(fd);
    return direct.write(text.data(), text.size(), err) && direct.closeFile(err);
  }

  bool removeFile(const std::string& path, std::string* err) override {
    return unlink(nativePath(path).c_str()) == 0 || fail(errno, err);
  }

  bool removeFolder(const std::string& path, std::string* err) override {
    return rmdir(nativePath(path).c_str()) == 0 || fail(errno, err);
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

 private:
  // The slots beside a page: how many runs may write one page at once.
  static const int kSlots = 100;

  // Forgets the temporary file `temp` and closes it; with `remove`, removes it first. False
  // when it could not be removed. A file that another run took for one left behind is only
  // let go: that run removes it, and the name may be another file's by now.
  bool dropTempFile(TempFile* temp, bool remove) {
    PosixWriteHandle* handle = posixHandle(*temp);
    if (!handle) return !remove || unlink(temp->path.c_str()) == 0;
    bool removed = true;
    {
      PendingChange change;
      if (remove && handle->entry) removed = unlink(temp->path.c_str()) == 0;
      forgetPendingFile(handle->entry);
      handle->entry = nullptr;
    }
    int reason = errno;
    temp->handle.reset();
    errno = reason;
    return removed;
  }

  // Removes what killed runs left in the slots of the page `base` in `folder` after its own
  // `slot` (those before it are held, or no files of velmora's: it took the first free one): a
  // run that took a slot past the first and was killed leaves a file there that no later run
  // would otherwise meet, also after slots that are free again. The first page written in a
  // folder clears it: a small folder by listing it, which costs less than looking at slots one
  // by one; a large one, which a run of one page could not list in the time it takes to make
  // its page, by looking at the slots of that page past up to seven free ones in a row, then by
  // listing it whole once a second page is written there (a batch, which writes many). After
  // that, a page that took a later slot (runs write it side by side now) looks at the slots
  // after its own up to the first free one; what a run killed since left in a later slot of a
  // page written once at a time is cleared by the next process that writes in the folder.
  void removeAbandoned(const std::string& folder, const std::string& base, int slot, size_t limit) {
    Sweep sweep = nextSweep(folder);
    if (sweep == Sweep::Folder && removeAbandonedIn(folder, slotTempName(base, slot, limit))) {
      return;
    }
    if (sweep == Sweep::Next && slot == 0) return;
    int passed = sweep == Sweep::Slots ? kFreeSlotsPassed : 0;
    for (int later = slot + 1, free = 0; later < kSlots && free <= passed; ++later) {
      std::string name = folder + slotTempName(base, later, limit);
      struct stat st;
      if (lstat(name.c_str(), &st) != 0) {
        ++free;
        continue;
      }
      free = 0;
      removeIfAbandoned(name);
    }
  }

  // How many free slots in a row the first page in a large folder looks past.
  static const int kFreeSlotsPassed = 7;

  enum class Sweep { Slots, Folder, Next };

  // How the page about to be written in `folder` clears it (see removeAbandoned).
  Sweep nextSweep(const std::string& folder) {
    std::lock_guard<std::mutex> hold(sweptLock_);
    auto known = swept_.find(folder);
    if (known == swept_.end()) {
      // A folder's size grows with its entries: listing one of a block's worth (some hundred
      // entries) costs less than looking at every slot of one page.
      struct stat st;
      bool large =
          ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && st.st_size > kListedFolderSize;
      swept_.emplace(folder, large ? Sweep::Slots : Sweep::Next);
      return large ? Sweep::Slots : Sweep::Folder;
    }
    if (known->second == Sweep::Next) return Sweep::Next;
    known->second = Sweep::Next;
    return Sweep::Folder;
  }

  // Removes every temporary page in `folder` that a killed run left behind but `own`, the
  // caller's; false when the folder cannot be listed.
  static bool removeAbandonedIn(const std::string& folder, const std::string& own) {
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return false;
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(listing)) {
      if (entry->d_name[0] == '.' && own != entry->d_name && isOwnTemporaryName(entry->d_name)) {
        names.push_back(entry->d_name);
      }
    }
    closedir(listing);
    for (const std::string& name : names) removeIfAbandoned(folder + name);
    return true;
  }

  // The size of a folder up to which it is listed to clear it.
  static const off_t kListedFolderSize = 4096;

  mode_t mask_ = 022;
  /// Threads that make files whole at once each take a seed of their own from it.
  std::atomic<unsigned long> tempSeed_{tempNameSeed(static_cast<unsigned long>(getpid()))};
  uint32_t plainPermissions_ = 0644;
  std::mutex mappingsLock_;
  std::unordered_map<const char*, PendingEntry> mappings_;
  std::mutex sweptLock_;
  /// The folders written in, with how the next page there clears it.
  std::unordered_map<std::string, Sweep> swept_;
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

std::string errorNumberText(int code) {
  char buffer[256] = "";
  return errorText(strerror_r(code, buffer, sizeof buffer), buffer);
}
