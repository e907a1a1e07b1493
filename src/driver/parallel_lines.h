// Work over the lines of a batch from several threads at once, each thread taking the next line
// in turn: for what a batch looks at on every line before any page is made.
#ifndef VELMORA_DRIVER_PARALLEL_LINES_H_
#define VELMORA_DRIVER_PARALLEL_LINES_H_

#include <cstddef>
#include <functional>

/// Calls `job(line, worker)` once for every line below `count`, from up to `threads` threads
/// (the calling one among them), each with its own `worker` number below `threads`; returns
/// when every call has returned. Fewer threads do the work when the system starts fewer.
void forEachLine(size_t threads, size_t count,
                 const std::function<void(size_t line, size_t worker)>& job);

#endif  // VELMORA_DRIVER_PARALLEL_LINES_H_
