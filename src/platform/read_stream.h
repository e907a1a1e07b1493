// A file read a piece at a time through the C library's streams: what the machine's file
// systems open for FileSystem::openForReading.
#ifndef VELMORA_PLATFORM_READ_STREAM_H_
#define VELMORA_PLATFORM_READ_STREAM_H_

#include <memory>
#include <string>

#include "platform/file_system.h"

/// Opens the file at `path` (velmora's form) for reading; null with the reason when it cannot,
/// and for a folder.
std::unique_ptr<ReadHandle> openReadStream(const std::string& path, std::string* err);

#endif  // VELMORA_PLATFORM_READ_STREAM_H_
