// Where the bytes of a page go: the open stream of the page being written. The renderers write
// through it; the driver opens, checks and closes it.
#ifndef VELMORA_TEXT_OUTPUT_SINK_H_
#define VELMORA_TEXT_OUTPUT_SINK_H_

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

struct OutputSink {
  FILE* file = nullptr;
  int error = 0;  ///< errno of the first write that failed; 0 while none has
};

/// Appends `size` bytes to the page. Failures are reported when the page is closed.
inline void writeOutput(OutputSink& sink, const char* data, size_t size) {
  if (fwrite(data, 1, size, sink.file) != size && sink.error == 0) sink.error = errno;
}

/// Appends `text` to the page.
inline void writeOutput(OutputSink& sink, const std::string& text) {
  writeOutput(sink, text.data(), text.size());
}

#endif  // VELMORA_TEXT_OUTPUT_SINK_H_
