// A file velmora writes whole: the page, or its dependency file. It goes to a temporary file in
// the folder of the file it replaces (a link's target) and takes that file's place only when it
// is committed; an OutputFile that goes uncommitted removes its temporary file, so an error or a
// crash never leaves a partial file behind. A device, FIFO or socket is written into as it
// stands.
#ifndef VELMORA_PAGE_OUTPUT_FILE_H_
#define VELMORA_PAGE_OUTPUT_FILE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "text/output_sink.h"

/// What writing a file replaces, examined once.
using OutputTarget = WriteTarget;

/// Examines what writing `path` replaces.
OutputTarget examineOutput(FileSystem& fileSystem, const std::string& path);

/// One file while it is written, from open to commit.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Opens the file that will replace `target`; `path` names it in messages. Never fails: a
  /// failure is kept, to be reported by requireOpen once the inputs have been read.
  void open(FileSystem& fileSystem, const OutputTarget& target, const std::string& path);

  /// Fatal "<message> <path>" with the reason when open failed.
  void requireOpen(const char* message) const;

  /// Writes out everything, gives the file the permissions of the file it replaces and, with
  /// `backdate`, the time one tick before the moment its temporary file was made, so that any
  /// input changed since is newer than it. Fatal "<message> <path>" with the reason when any of
  /// that failed; the temporary file is then removed.
  void finish(const char* message, bool backdate);

  /// The file system's time at which the file's inputs may have been read already (in a batch,
  /// which reads a file once for all its pages): a backdated file is dated before it too.
  void readsBeganAt(int64_t nanos) { readsBeganNanos_ = nanos; }

  /// Puts a finished file in place; fatal "<message> <path>" when that failed.
  void commit(const char* message);

  /// Closes and removes the file unless it was committed; does nothing when none is open.
  void discard();

  bool isOpen() const { return sink.handle != nullptr; }
  /// The file system's time when the temporary file was made (0 when written directly).
  int64_t startedNanos() const { return temp_.madeNanos; }
  /// The temporary file being written; empty when none, or written directly.
  const std::string& temporaryPath() const { return temp_.path; }
  /// Once it is finished: the file's status as it is put in place (its identity, size and date);
  /// false when it is not known (a file written directly, or a status that could not be had).
  bool finishedStatus(FileStatus* status) const {
    if (finishedStatusKnown_) *status = finishedStatus_;
    return finishedStatusKnown_;
  }

  OutputSink sink;  ///< where the file's bytes go

 private:
  FileSystem* fileSystem_ = nullptr;
  std::string path_;                     ///< as the command line named it
  std::string target_;                   ///< the file it replaces: the path with its links followed
  TempFile temp_;                        ///< the temporary file, while there is one
  std::unique_ptr<WriteHandle> direct_;  ///< a device, FIFO or socket written as it stands
  std::string failure_;                  ///< why it could not be opened
  bool finished_ = false;
  bool keepsPermissions_ = false;  ///< the file it replaces exists: its permissions are kept
  uint32_t permissions_ = 0;       ///< the permissions of the file it replaces
  int64_t readsBeganNanos_ = 0;    ///< 0 when the inputs are read after the file was made
  FileStatus finishedStatus_;
  bool finishedStatusKnown_ = false;
};

#endif  // VELMORA_PAGE_OUTPUT_FILE_H_
