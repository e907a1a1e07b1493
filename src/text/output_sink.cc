#include "text/output_sink.h"

void attachOutput(OutputSink& sink, WriteHandle* handle, size_t capacity) {
  sink.handle = handle;
  if (sink.capacity != capacity) {
    sink.buffer.reset(new char[capacity]);
    sink.capacity = capacity;
  }
  sink.used = 0;
  sink.failed = false;
  sink.error.clear();
}

namespace {

// Writes `size` bytes to the file unless a write has failed already.
void writeThrough(OutputSink& sink, const char* data, size_t size) {
  if (sink.failed || size == 0) return;
  if (sink.copy) sink.copy->append(data, size);
  if (!sink.handle) {
    sink.failed = true;
    sink.error = "no file is open";
    return;
  }
  if (!sink.handle->write(data, size, &sink.error)) sink.failed = true;
}

}  // namespace

bool flushOutput(OutputSink& sink) {
  writeThrough(sink, sink.buffer.get(), sink.used);
  sink.used = 0;
  return !sink.failed;
}

void spillOutput(OutputSink& sink, const char* data, size_t size) {
  // The buffer is filled up and written; what is left goes into it, or straight to the file
  // when it is larger than the buffer.
  size_t room = sink.capacity - sink.used;
  if (room > 0 && sink.used > 0) {
    memcpy(sink.buffer.get() + sink.used, data, room);
    sink.used += room;
    data += room;
    size -= room;
  }
  flushOutput(sink);
  if (size < sink.capacity) {
    memcpy(sink.buffer.get(), data, size);
    sink.used = size;
  } else {
    writeThrough(sink, data, size);
  }
}
