/*
 * Keeps the std::threads it starts in one list, which repeated start calls extend and which join,
 * also run by the destructor, waits out and empties.
 */
#include "platform/threads.h"

#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/worker_thread.h"

struct WorkerThreads::Started {
  std::vector<std::thread> threads;
};

WorkerThreads::WorkerThreads() : started_(new Started) {}

WorkerThreads::~WorkerThreads() { join(); }

size_t WorkerThreads::start(size_t count, const std::function<void()>& work, std::string* err) {
  size_t made = 0;
  try {
    started_->threads.reserve(started_->threads.size() + count);
    for (; made < count; ++made) {
      // Each thread holds its own copy of `work`, so the caller's may go first.
      started_->threads.emplace_back([work] {
        beginWorkerThread();
        work();
      });
    }
  } catch (const std::system_error& error) {
    // Out of processes, of memory for a stack, or of the system's threads.
    if (err) *err = error.code().message();
  } catch (const std::bad_alloc&) {
    if (err) *err = "out of memory";
  }
  // With `count` 8 and a failure on the fourth, this is 3, and those three stay listed for join.
  return made;
}

void WorkerThreads::join() {
  for (std::thread& thread : started_->threads) {
    if (thread.joinable()) thread.join();
  }
  started_->threads.clear();
}

size_t processorCount() {
  unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}
