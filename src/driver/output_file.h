// A file velmora writes whole: the page, or its dependency file. It goes to a temporary file in
// the folder of the file it replaces (a link's target) and takes that file's place only when it
// is complete, so an error or a crash never leaves a partial file behind. A device, FIFO or
// socket is written into as it stands.
#ifndef VELMORA_DRIVER_OUTPUT_FILE_H_
#define VELMORA_DRIVER_OUTPUT_FILE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "text/output_sink.h"

/// What writing a file replaces, examined once: the file a plain write would write to (a link's
/// last target), and whether it exists and what it is.
struct OutputTarget {
  std::string path;
  bool exists = false;
  FileStatus status;
};

/// Examines what writing `path` replaces.
OutputTarget examineOutput(const std::string& path);

/// One file while it is written.
struct PageOutput {
  OutputSink sink;
  std::string target;         ///< the file it replaces: the path with its links followed
  std::string temporaryPath;  ///< the file being written; empty when none, or written directly
  bool direct = false;        ///< a device, FIFO or socket, written into as it stands
  int64_t startedNanos = 0;   ///< the file system's time when the temporary file was made
  std::string failure;        ///< why it could not be opened; empty when it is open
  std::unique_ptr<char[]> buffer;
};

/// Opens the file that will replace `target`. Never fails: a failure is kept in `failure`, to be
/// reported by requireOutputOpen once the inputs have been read.
void openOutputFile(PageOutput& output, const OutputTarget& target);

/// Fatal "<message> <path>" with the reason when openOutputFile failed.
void requireOutputOpen(const PageOutput& output, const std::string& path, const char* message);

/// Closes the file and puts it in place; with `backdate`, the file's time becomes one tick
/// before the moment it was opened, so that any input changed since is newer than it. Fatal
/// "<message> <path>" when anything failed.
void commitOutputFile(PageOutput& output, const std::string& path, const char* message,
                      bool backdate);

/// Closes and removes an unfinished file; does nothing when none is open.
void discardOutputFile(PageOutput& output);

#endif  // VELMORA_DRIVER_OUTPUT_FILE_H_
