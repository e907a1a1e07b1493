// Where the bytes of a page go: the open stream of the page being written. The renderers write
// through it; the driver opens, checks and closes it.
#ifndef VELMORA_TEXT_OUTPUT_SINK_H_
#define VELMORA_TEXT_OUTPUT_SINK_H_

#include <cstddef>
#include <cstdio>
#include <string>

struct OutputSink {
  FILE* file = nullptr;
};

/// Appends `size` bytes to the page. Failures are found when the page is closed.
inline void writeOutput(OutputSink& sink, const char* data, size_t size) {
  fwrite(data, 1, size, sink.file);
}

/// Appends `text` to the page.
inline void writeOutput(OutputSink& sink, const std::string& text) {
  writeOutput(sink, text.data(), text.size());
}

#endif  // VELMORA_TEXT_OUTPUT_SINK_H_
