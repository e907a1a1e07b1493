#include "batch/parallel_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every line is taken once, whatever the number of threads and of lines (fewer lines than
// threads, a line count that is no multiple of the share each thread takes, none at all).
TEST(ParallelLines, TakesEveryLineOnceFromEveryNumberOfThreads) {
  for (size_t threads : {0u, 1u, 3u, 8u}) {
    LineWorkers workers;
    std::string err;
    ASSERT_EQ(workers.hire(threads, &err), threads) << err;
    for (size_t count : {0u, 1u, 2u, 7u, 1000u, 4099u}) {
      std::vector<std::atomic<int>> taken(count);
      std::atomic<size_t> highestWorker{0};
      forEachLine(workers, count, [&](size_t line, size_t worker) {
        ++taken[line];
        size_t seen = highestWorker.load();
        while (worker > seen && !highestWorker.compare_exchange_weak(seen, worker)) {
        }
      });
      for (size_t line = 0; line < count; ++line) {
        EXPECT_EQ(taken[line].load(), 1) << threads << " threads, line " << line << " of " << count;
      }
      EXPECT_LT(highestWorker.load(), std::max<size_t>(threads, 1));
    }
  }
}

// The same threads take job after job; each job runs once on every thread, with the worker
// numbers told apart, and the next job starts only when the last one has ended everywhere.
TEST(ParallelLines, RunsEachJobOnEveryThreadInTurn) {
  LineWorkers workers;
  std::string err;
  ASSERT_EQ(workers.hire(4, &err), 4u);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::atomic<int>> runs(4);
    std::atomic<int> running{0};
    workers.start([&](size_t worker) {
      ++running;
      ++runs[worker];
    });
    workers.wait();
    EXPECT_EQ(running.load(), 4);
    for (size_t worker = 0; worker < 4; ++worker) EXPECT_EQ(runs[worker].load(), 1);
  }
}

// Hiring again adds threads up to the count asked; threads hired after a job ran take the jobs
// that come after it, not that one again.
TEST(ParallelLines, HiresUpToTheCountAskedAndLateThreadsTakeOnlyLaterJobs) {
  LineWorkers workers;
  std::string err;
  ASSERT_EQ(workers.hire(2, &err), 2u);
  std::atomic<int> first{0};
  workers.start([&](size_t) { ++first; });
  workers.wait();
  EXPECT_EQ(workers.hire(2, &err), 2u);
  EXPECT_EQ(workers.hire(5, &err), 5u);
  std::atomic<int> second{0};
  std::set<size_t> numbers;
  std::mutex lock;
  workers.start([&](size_t worker) {
    ++second;
    std::lock_guard<std::mutex> hold(lock);
    numbers.insert(worker);
  });
  workers.wait();
  EXPECT_EQ(first.load(), 2);
  EXPECT_EQ(second.load(), 5);
  EXPECT_EQ(numbers, (std::set<size_t>{0, 1, 2, 3, 4}));
}

// What a job throws on a thread reaches the thread that waits for it, which would otherwise see
// the process end: the first of several, once every thread is idle; the threads take the next
// job as before, and a job that throws nothing is waited for as before.
TEST(ParallelLines, HandsWhatAJobThrowsToTheWaitingThread) {
  LineWorkers workers;
  std::string err;
  ASSERT_EQ(workers.hire(4, &err), 4u);
  std::atomic<int> ended{0};
  workers.start([&](size_t worker) {
    if (worker % 2 == 0) {
      ++ended;
      throw std::bad_alloc();
    }
    ++ended;
  });
  EXPECT_THROW(workers.wait(), std::bad_alloc);
  EXPECT_EQ(ended.load(), 4);
  for (int round = 0; round < 3; ++round) {
    std::atomic<int> runs{0};
    workers.start([&](size_t) { ++runs; });
    EXPECT_NO_THROW(workers.wait());
    EXPECT_EQ(runs.load(), 4);
  }
}

// Once a line has thrown, no thread takes a line it has not begun, and forEachLine throws what
// it threw, from any number of threads (none: the calling thread alone); the threads work on.
// With one thread the lines are taken in order, so exactly those up to the one that threw are.
TEST(ParallelLines, StopsTakingLinesOnceOneHasThrown) {
  for (size_t threads : {0u, 1u, 4u}) {
    LineWorkers workers;
    std::string err;
    ASSERT_EQ(workers.hire(threads, &err), threads) << err;
    std::atomic<size_t> taken{0};
    EXPECT_THROW(forEachLine(workers, 100000,
                             [&](size_t line, size_t) {
                               ++taken;
                               if (line == 10) throw std::runtime_error("line 10");
                             }),
                 std::runtime_error)
        << threads << " threads";
    if (threads <= 1) {
      EXPECT_EQ(taken.load(), 11u);
    }
    std::atomic<size_t> again{0};
    forEachLine(workers, 1000, [&](size_t, size_t) { ++again; });
    EXPECT_EQ(again.load(), 1000u) << threads << " threads";
  }
}

}  // namespace
