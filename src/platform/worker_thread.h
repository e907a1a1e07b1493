// What a worker thread does first, in the system's own way: on POSIX it holds the terminating
// signals back for its whole life, so that their handlers run on the thread that waits for
// the workers and a worker's file changes need not hold them back one at a time.
#ifndef VELMORA_PLATFORM_WORKER_THREAD_H_
#define VELMORA_PLATFORM_WORKER_THREAD_H_

void beginWorkerThread();

#endif  // VELMORA_PLATFORM_WORKER_THREAD_H_
