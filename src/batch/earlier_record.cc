/*
 * Deletes a leftover settings record from the working folder, but only after its opening bytes
 * prove what it is. The check opens the file for reading and gives up quietly on failure; only the
 * deletion itself reports, as a notice or a warning.
 */
#include "batch/earlier_record.h"

#include <cstring>
#include <memory>
#include <string>

#include "text/messages.h"
#include "text/page_error.h"
#include "text/read_file.h"

// The extern declaration in the included header gives this const external linkage; without it the
// name would be local to this file.
const char kEarlierRecordHeader[] =
    "# velmora: the settings each page of the batch was made with\n";

namespace {

const char kEarlierRecordFile[] = ".velmora-state";

// True when the file at `path` begins with an earlier record's header.
bool holdsEarlierRecord(FileSystem& fileSystem, const std::string& path) {
  FileStatus status;
  // A FIFO or a device of that name is no record, and reading it could wait for ever.
  if (!fileSystem.stat(path, &status, nullptr) || status.kind != FileKind::Regular) return false;
  std::unique_ptr<ReadHandle> handle = fileSystem.openForReading(path, nullptr);
  if (!handle) return false;
  const size_t length = strlen(kEarlierRecordHeader);
  std::string head(length, '\0');
  size_t have = 0;
  // A read may deliver fewer bytes than asked, so reading goes on until the header's length is
  // filled. A file that ends sooner is no record.
  while (have < length) {
    size_t got = 0;
    if (!handle->read(&head[have], length - have, &got, nullptr) || got == 0) return false;
    have += got;
  }
  return head == kEarlierRecordHeader;
}

}  // namespace

void removeEarlierRecord(FileSystem& fileSystem) {
  std::string path = nativePath(kEarlierRecordFile);
  if (!holdsEarlierRecord(fileSystem, path)) return;
  Messages messages;
  std::string reason;
  if (fileSystem.removeFile(path, &reason)) {
    writeMessage(messages, Stream::Err,
                 "removed file " + displayPath(kEarlierRecordFile) +
                     ", the settings record of an earlier velmora (the record is kept beside "
                     "the batch file now)\n");
  } else {
    // Failure is only a warning: nothing is returned, so the caller carries on.
    writeWarning(messages,
                 "can not remove file " + displayPath(kEarlierRecordFile) +
                     ", the settings record of an earlier velmora",
                 reasonLine(reason));
  }
}
