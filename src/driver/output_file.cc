#include "driver/output_file.h"

#include <cerrno>

#include "platform/file_system.h"
#include "text/page_error.h"
#include "text/read_file.h"

namespace {

const size_t kBufferSize = 1 << 16;

// The shortest step a file system's time takes: Windows counts 100 ns, POSIX 1 ns.
#ifdef _WIN32
const int64_t kTimeTick = 100;
#else
const int64_t kTimeTick = 1;
#endif

}  // namespace

OutputTarget examineOutput(const std::string& path) {
  OutputTarget target;
  target.exists = examineWriteTarget(path, &target.path, &target.status);
  return target;
}

void openOutputFile(PageOutput& output, const OutputTarget& target) {
  output.target = target.path;
  if (target.exists && target.status.kind != FileKind::Regular) {
    // A device, FIFO or socket is written into as it stands (-o /dev/stdout writes the page to
    // standard output); a folder cannot be opened for writing, which gives the reason.
    output.direct = true;
    output.sink.file = openForWriting(target.path);
  } else {
    // A link stays a link: the file it leads to is replaced, from its own folder.
    output.sink.file =
        createTempFileBeside(target.path, &output.temporaryPath, &output.startedNanos);
  }
  if (!output.sink.file) {
    output.failure = lastErrorText();
    output.direct = false;
    return;
  }
  // The page keeps the permissions of the page it replaces.
  if (!output.direct && target.exists) {
    setFilePermissions(output.sink.file, target.status.permissions);
  }
  output.buffer.reset(new char[kBufferSize]);
  setvbuf(output.sink.file, output.buffer.get(), _IOFBF, kBufferSize);
}

void requireOutputOpen(const PageOutput& output, const std::string& path, const char* message) {
  if (!output.sink.file) {
    throw PageError::fault(std::string(message) + " " + displayPath(path))
        .because(reasonLine(output.failure));
  }
}

void commitOutputFile(PageOutput& output, const std::string& path, const char* message,
                      bool backdate) {
  FILE* file = output.sink.file;
  int writeError = output.sink.error;
  output.sink.file = nullptr;
  output.sink.error = 0;
  bool failed = writeError != 0 || fflush(file) != 0;
  std::string reason = errorNumberText(writeError != 0 ? writeError : errno);
  if (!failed && backdate && !output.direct && output.startedNanos != 0) {
    setFileModifiedTime(file, output.startedNanos - kTimeTick);
  }
  if (output.direct || failed) {
    if (!closeWrittenFile(file) && !failed) {
      failed = true;
      reason = lastErrorText();
    }
  } else if (!putTempFileInPlace(file, output.temporaryPath, output.target)) {
    failed = true;
    reason = lastErrorText();
  }
  if (failed && !output.temporaryPath.empty()) removeFile(output.temporaryPath);
  output.temporaryPath.clear();
  if (failed) {
    throw PageError::fault(std::string(message) + " " + displayPath(path))
        .because(reasonLine(reason));
  }
}

void discardOutputFile(PageOutput& output) {
  if (output.sink.file) {
    fclose(output.sink.file);
    output.sink.file = nullptr;
  }
  if (!output.temporaryPath.empty()) {
    removeFile(output.temporaryPath);
    output.temporaryPath.clear();
  }
}
