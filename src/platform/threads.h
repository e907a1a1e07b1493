// Threads that work side by side, asked of the system here: a thread that cannot be started is
// a reason given back to the caller, which can go on with the threads it has.
#ifndef VELMORA_PLATFORM_THREADS_H_
#define VELMORA_PLATFORM_THREADS_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

/// Threads started together; the destructor waits for every one of them to end.
class WorkerThreads {
 public:
  WorkerThreads();
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  /// Starts up to `count` threads more, each running `work`; returns how many started. When a
  /// thread cannot be started no more are tried, and `err` says why.
  size_t start(size_t count, const std::function<void()>& work, std::string* err);

  /// Waits for every started thread to end.
  void join();

 private:
  struct Started;
  std::unique_ptr<Started> started_;
};

/// How many threads this machine runs at once; at least 1.
size_t processorCount();

#endif  // VELMORA_PLATFORM_THREADS_H_
