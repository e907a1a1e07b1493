#include "page/output_file.h"

#include "text/page_error.h"
#include "text/read_file.h"

OutputTarget examineOutput(FileSystem& fileSystem, const std::string& path) {
  return fileSystem.examineWriteTarget(path);
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::open(FileSystem& fileSystem, const OutputTarget& target, const std::string& path) {
  discard();
  fileSystem_ = &fileSystem;
  finishedStatusKnown_ = false;
  path_ = path;
  target_ = target.path;
  failure_.clear();
  finished_ = false;
  keepsPermissions_ = false;
  WriteHandle* handle = nullptr;
  if (target.exists && target.status.kind != FileKind::Regular) {
    // A device, FIFO or socket is written into as it stands (-o /dev/stdout writes the page to
    // standard output); a folder cannot be opened for writing, which gives the reason.
    direct_ = fileSystem.openForWriting(target.path, &failure_);
    handle = direct_.get();
  } else if (fileSystem.createTempFileBeside(target.path, &temp_, &failure_)) {
    // A link stays a link: the file it leads to is replaced, from its own folder.
    handle = temp_.handle.get();
    // The page keeps the permissions of the page it replaces (given when it is finished).
    keepsPermissions_ = target.exists;
    permissions_ = target.status.permissions;
  }
  if (handle) attachOutput(sink, handle);
}

namespace {

PageError outputError(const char* message, const std::string& path, const std::string& reason) {
  return PageError::fault(std::string(message) + " " + displayPath(path))
      .because(reasonLine(reason));
}

}  // namespace

void OutputFile::requireOpen(const char* message) const {
  if (!sink.handle) throw outputError(message, path_, failure_);
}

void OutputFile::finish(const char* message, bool backdate) {
  std::string reason;
  bool ok = flushOutput(sink);
  if (!ok) reason = sink.error;
  // A page whose permissions or date could not be given is not put in place: with a date later
  // than its inputs were read, a save made meanwhile would look older than the page, which would
  // then never be made again.
  if (ok && keepsPermissions_ && temp_.handle) {
    ok = temp_.handle->setPermissions(permissions_, &reason);
  }
  if (ok && backdate && temp_.handle && temp_.madeNanos != 0) {
    int64_t time = temp_.madeNanos;
    if (readsBeganNanos_ != 0 && readsBeganNanos_ < time) time = readsBeganNanos_;
    ok = temp_.handle->setModifiedTime(time - fileSystem_->timeTick(), &reason);
  }
  finishedStatusKnown_ = ok && temp_.handle && temp_.handle->status(&finishedStatus_, nullptr);
  if (ok && direct_) {
    direct_.reset();  // closed: all was written straight to it
    sink.handle = nullptr;
  }
  if (!ok) {
    discard();
    throw outputError(message, path_, reason);
  }
  finished_ = true;
}

void OutputFile::commit(const char* message) {
  if (!finished_) finish(message, false);
  sink.handle = nullptr;
  if (!temp_.handle) return;  // written directly
  std::string reason;
  if (!fileSystem_->putInPlace(&temp_, target_, &reason)) {
    discard();
    throw outputError(message, path_, reason);
  }
  temp_ = TempFile();
}

void OutputFile::discard() {
  sink.handle = nullptr;
  direct_.reset();
  if (!temp_.path.empty() && fileSystem_) fileSystem_->removeTempFile(&temp_, nullptr);
  temp_ = TempFile();
  finished_ = false;
}
