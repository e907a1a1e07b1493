#include "batch/parallel_lines.h"

#include <algorithm>
#include <atomic>
#include <utility>

LineWorkers::~LineWorkers() {
  waitForIdle();
  {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  wake_.notify_all();
  threads_.join();
}

size_t LineWorkers::hire(size_t count, std::string* err) {
  if (failed_ || started_ >= count) return started_;
  // No job runs while threads are hired: those started now take the jobs started from now on.
  uint64_t seen = generation_;
  std::function<void()> serve = [this, seen] { this->serve(seen); };
  size_t wanted = count - started_;
  size_t made = threads_.start(wanted, serve, err);
  std::lock_guard<std::mutex> hold(lock_);
  started_ += made;
  failed_ = made < wanted;
  return started_;
}

void LineWorkers::start(std::function<void(size_t worker)> job) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    job_ = std::move(job);
    busy_ = started_;
    ++generation_;
  }
  wake_.notify_all();
}

void LineWorkers::waitForIdle() {
  std::unique_lock<std::mutex> hold(lock_);
  idle_.wait(hold, [this] { return busy_ == 0; });
}

void LineWorkers::wait() {
  std::exception_ptr thrown;
  {
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [this] { return busy_ == 0; });
    thrown = std::move(thrown_);
    thrown_ = nullptr;
  }
  if (thrown) std::rethrow_exception(thrown);
}

void LineWorkers::serve(uint64_t seen) {
  std::unique_lock<std::mutex> hold(lock_);
  size_t worker = numbered_++;
  // A job started before this thread first took the lock is taken too: it counted among the
  // busy ones.
  for (;;) {
    wake_.wait(hold, [&] { return ending_ || generation_ != seen; });
    if (ending_) return;
    seen = generation_;
    hold.unlock();
    // An exception must not end the thread (which would end the process): it goes to the
    // thread that waits for the job. Keeping it allocates nothing, so that running out of
    // memory is kept too.
    std::exception_ptr thrown;
    try {
      job_(worker);
    } catch (...) {
      thrown = std::current_exception();
    }
    hold.lock();
    if (thrown && !thrown_) thrown_ = std::move(thrown);
    if (--busy_ == 0) idle_.notify_all();
  }
}

void forEachLine(LineWorkers& workers, size_t count,
                 const std::function<void(size_t line, size_t worker)>& job) {
  if (workers.count() == 0 || count <= 1) {
    for (size_t line = 0; line < count; ++line) job(line, 0);
    return;
  }
  // Lines are taken a few at a time: neighbours in the tables that the lines fill stay with
  // one thread, and the threads meet at the counter less often.
  size_t chunk = std::clamp<size_t>(count / (workers.count() * 16), 1, 64);
  std::atomic<size_t> next{0};
  workers.start([&](size_t worker) {
    try {
      for (size_t first = next.fetch_add(chunk); first < count; first = next.fetch_add(chunk)) {
        for (size_t line = first; line < std::min(first + chunk, count); ++line) job(line, worker);
      }
    } catch (...) {
      next.store(count);  // no thread takes another line
      throw;
    }
  });
  workers.wait();
}
