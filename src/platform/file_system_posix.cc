// POSIX implementation of the file-system layer. velmora's paths use backslashes; this is where
// they become the slashes that POSIX file systems expect.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/file_system.h"

namespace {

// Temporary files that are not yet in place or removed, and the files that are mapped: what the
// bus-error handler below needs when a mapped file shrinks under velmora.
std::vector<std::string> pendingTemporaryFiles;

struct Mapping {
  const char* start;
  size_t length;
  std::string path;
};
std::vector<Mapping> mappings;

void forgetTemporaryFile(const std::string& nativeName) {
  auto found = std::find(pendingTemporaryFiles.begin(), pendingTemporaryFiles.end(), nativeName);
  if (found != pendingTemporaryFiles.end()) pendingTemporaryFiles.erase(found);
}

void writeToStandardError(const char* text) {
  size_t length = strlen(text);
  while (length > 0) {
    ssize_t written = write(2, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

// Reading a mapped file that another process has cut short raises SIGBUS. The run ends like any
// other read error, with only async-signal-safe calls: the message, the temporary files removed.
void onBusError(int, siginfo_t* info, void*) {
  const char* path = nullptr;
  const char* address = static_cast<const char*>(info->si_addr);
  for (const Mapping& mapping : mappings) {
    if (address >= mapping.start && address < mapping.start + mapping.length) {
      path = mapping.path.c_str();
    }
  }
  if (!path) {
    signal(SIGBUS, SIG_DFL);
    return;  // not ours: the fault happens again and ends the process as usual
  }
  writeToStandardError("\n\nError: Read error, file: ");
  writeToStandardError(path);
  writeToStandardError(" (it changed while it was read)\n");
  for (const std::string& name : pendingTemporaryFiles) unlink(name.c_str());
  _exit(1);
}

void guardMappedReads() {
  static bool installed = false;
  if (installed) return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
  installed = true;
}

}  // namespace

std::string nativePath(const std::string& path) {
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

bool statFile(const std::string& path, FileStatus* status) {
  struct stat st;
  if (path.empty() || stat(nativePath(path).c_str(), &st) != 0) return false;
  status->size = static_cast<int64_t>(st.st_size);
  status->modifiedNanos = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                          static_cast<int64_t>(st.st_mtim.tv_nsec);
  status->isDirectory = S_ISDIR(st.st_mode);
  return true;
}

bool identifyFile(const std::string& path, FileIdentity* identity) {
  struct stat st;
  if (path.empty() || stat(nativePath(path).c_str(), &st) != 0) return false;
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->index = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool isSameExistingFile(const std::string& a, const std::string& b) {
  FileIdentity ia, ib;
  return identifyFile(a, &ia) && identifyFile(b, &ib) && ia == ib;
}

FILE* openFile(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
  // POSIX streams make no difference between text and binary mode.
  std::string posixMode;
  for (const char* m = mode; *m; ++m) {
    if (*m != 't') posixMode += *m;
  }
  FILE* file = fopen(nativePath(path).c_str(), posixMode.c_str());
  if (file) {
    // A folder opens fine on POSIX but cannot be read or written as a file.
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
      fclose(file);
      return nullptr;
    }
  }
  return file;
}

FILE* createTempFileBeside(const std::string& path, std::string* tempPath) {
  std::string native = nativePath(path);
  std::string::size_type slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? native : native.substr(slash + 1);
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long seed =
      static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 6364136223846793005UL + 1442695040888963407UL;
    char suffix[64];
    snprintf(suffix, sizeof suffix, ".%ld.%08lx.tmp", static_cast<long>(getpid()),
             (seed >> 20) & 0xffffffffUL);
    std::string candidate = folder + "." + base + suffix;
    // 0666 less the umask: the page gets the permissions a plainly created file would get.
    int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
      close(fd);
      unlink(candidate.c_str());
      return nullptr;
    }
    *tempPath = candidate;
    pendingTemporaryFiles.push_back(candidate);
    return file;
  }
  return nullptr;
}

bool replaceFile(const std::string& source, const std::string& target) {
  if (rename(nativePath(source).c_str(), nativePath(target).c_str()) != 0) return false;
  forgetTemporaryFile(nativePath(source));
  return true;
}

bool removeFile(const std::string& path) {
  forgetTemporaryFile(nativePath(path));
  return unlink(nativePath(path).c_str()) == 0;
}

namespace {

size_t mappedLength(size_t size) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (size / page + 1) * page;  // always one byte more than the file: the NUL
}

}  // namespace

char* mapFile(const std::string& path, size_t size) {
  // Zeroed memory one page longer than the file, with the file mapped over its start: the
  // bytes after the file's end are zero, so the text ends with a NUL whatever its size.
  size_t length = mappedLength(size);
  void* area = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  int fd = open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  bool mapped =
      fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) == size &&
      mmap(area, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) != MAP_FAILED;
  if (fd >= 0) close(fd);
  if (!mapped) {
    munmap(area, length);
    return nullptr;
  }
  guardMappedReads();
  mappings.push_back(Mapping{static_cast<const char*>(area), length, path});
  return static_cast<char*>(area);
}

void unmapFile(char* data, size_t size) {
  for (auto it = mappings.begin(); it != mappings.end(); ++it) {
    if (it->start == data) {
      mappings.erase(it);
      break;
    }
  }
  munmap(data, mappedLength(size));
}

// POSIX hands the arguments over as the bytes they were given.
std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// POSIX streams never convert line ends.
void prepareStandardStreams() {}
