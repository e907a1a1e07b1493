/*
 * Threads draw line numbers from one shared counter, so a slow line holds up only its own worker.
 */
#include "driver/parallel_lines.h"

#include <atomic>

#include "platform/threads.h"

void forEachLine(size_t threads, size_t count,
                 const std::function<void(size_t line, size_t worker)>& job) {
  std::atomic<size_t> next{0};
  std::atomic<size_t> workers{1};  // the calling thread is worker 0
  auto work = [&](size_t worker) {
    for (size_t line = next++; line < count; line = next++) job(line, worker);
  };
  WorkerThreads started;
  if (threads > 1 && count > 1) {
    std::function<void()> other = [&] { work(workers++); };
    started.start(threads - 1, other, nullptr);
  }
  work(0);
  // The threads use `next`, `workers` and `job` by reference, so they must end before this
  // returns.
  started.join();
}
