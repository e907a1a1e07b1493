// Where the bytes of a page go: one buffer in front of the open file of the page being
// written, so that a page costs few system calls. The renderers write through it; the driver
// opens, checks and closes the file behind it.
#ifndef VELMORA_TEXT_OUTPUT_SINK_H_
#define VELMORA_TEXT_OUTPUT_SINK_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/file_system.h"

struct OutputSink {
  WriteHandle* handle = nullptr;  ///< where the bytes go; null while no file is open
  std::unique_ptr<char[]> buffer;
  size_t used = 0;
  size_t capacity = 0;
  bool failed = false;
  std::string error;  ///< why the first write that failed failed
  /// When set, every byte written is also appended here (a batch whose links are checked reads
  /// its pages from it rather than from the file).
  std::string* copy = nullptr;
};

/// Sends what `sink` writes to `handle`, through a buffer of `capacity` bytes.
void attachOutput(OutputSink& sink, WriteHandle* handle, size_t capacity = size_t{1} << 16);

/// Writes out what is buffered; false (the reason in sink.error) when any write has failed.
bool flushOutput(OutputSink& sink);

/// Writes what does not fit in the buffer (the slow path of writeOutput).
void spillOutput(OutputSink& sink, const char* data, size_t size);

/// Appends `size` bytes to the page. Failures are reported when the page is closed.
inline void writeOutput(OutputSink& sink, const char* data, size_t size) {
  if (size <= sink.capacity - sink.used) {
    if (size > 0) memcpy(sink.buffer.get() + sink.used, data, size);
    sink.used += size;
    return;
  }
  spillOutput(sink, data, size);
}

/// Appends `text` to the page.
inline void writeOutput(OutputSink& sink, const std::string& text) {
  writeOutput(sink, text.data(), text.size());
}

#endif  // VELMORA_TEXT_OUTPUT_SINK_H_
