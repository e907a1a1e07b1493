// Threads kept for the whole of a batch, and the lines of a batch worked over by them: what a
// batch looks at on every line before any page is made, then the pages themselves. Starting
// threads anew for every step costs more than a step's work on a machine of many cores. What a
// job throws on a thread (running out of memory, say) is handed to the thread that waits for it.
#ifndef VELMORA_BATCH_PARALLEL_LINES_H_
#define VELMORA_BATCH_PARALLEL_LINES_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

#include "platform/threads.h"

/// Threads that wait for work; the destructor ends them. A job is run by every thread at once,
/// each with its own worker number, and the next job starts only once the last one has ended.
/// A thread whose job throws ends that job and keeps the exception (the first one, when several
/// do) for wait(); it takes the next job as any other.
class LineWorkers {
 public:
  LineWorkers() = default;
  ~LineWorkers();
  LineWorkers(const LineWorkers&) = delete;
  LineWorkers& operator=(const LineWorkers&) = delete;

  /// Starts threads until `count` of them wait (none more once a start has failed); returns how
  /// many there are. `err` says why a thread could not be started.
  size_t hire(size_t count, std::string* err);

  /// The threads started.
  size_t count() const { return started_; }

  /// Runs `job(worker)` on every thread (worker below count()) and returns at once; count()
  /// must not be 0.
  void start(std::function<void(size_t worker)> job);

  /// Waits until the job started last has ended on every thread; then throws again, on this
  /// thread, what the job threw on one of them.
  void wait();

 private:
  void serve(uint64_t seen);
  void waitForIdle();

  std::mutex lock_;
  std::condition_variable wake_;  ///< a job has come, or the threads are to end
  std::condition_variable idle_;  ///< the job has ended on every thread
  std::function<void(size_t)> job_;
  uint64_t generation_ = 0;  ///< counts the jobs started
  size_t busy_ = 0;          ///< threads still running the current job
  size_t numbered_ = 0;      ///< worker numbers given out
  bool ending_ = false;
  bool failed_ = false;
  std::exception_ptr thrown_;  ///< what the current job threw first, until wait() throws it
  size_t started_ = 0;
  WorkerThreads threads_;
};

/// Calls `job(line, worker)` once for every line below `count`, each thread of `workers` taking
/// the next line in turn (the calling thread alone, as worker 0, when there are none); returns
/// when every call has returned. Once a call has thrown, no thread takes another line, and what
/// it threw is thrown here once the calls under way have returned.
void forEachLine(LineWorkers& workers, size_t count,
                 const std::function<void(size_t line, size_t worker)>& job);

#endif  // VELMORA_BATCH_PARALLEL_LINES_H_
