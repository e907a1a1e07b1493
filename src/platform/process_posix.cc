// POSIX implementation of the process layer: the signals that end a run remove its temporary
// files first, and a file-size limit fails a write instead of killing the process.
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#ifdef __GLIBC__  // (which the C library's headers above define)
#include <malloc.h>
#endif

#include <atomic>

#include "platform/pending_files.h"
#include "platform/process.h"
#include "platform/signals_posix.h"
#include "platform/worker_thread.h"

namespace {

void writeToStandardError(const char* text) {
  size_t length = strlen(text);
  while (length > 0) {
    ssize_t written = write(2, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

void pauseAMillisecond() {
  struct timespec pause = {0, 1000000};
  nanosleep(&pause, nullptr);
}

// 0 before any cleanup, 1 while one runs, 2 once it is done.
std::atomic<int> cleanup{0};

// The cleanup of an interrupted run, once, with only async-signal-safe calls. Changes under
// way are let finish first (for at most two seconds), and no new one begins: a file made but
// not yet registered, or placed but not yet forgotten, is then neither left nor wrongly
// removed. A signal that comes meanwhile, on another thread, waits for the first one's cleanup.
void removePendingFiles() {
  int idle = 0;
  if (!cleanup.compare_exchange_strong(idle, 1)) {
    for (int look = 0; look < 4000 && cleanup.load() != 2; ++look) pauseAMillisecond();
    return;
  }
  stopPendingChanges(pauseAMillisecond, 2000);
  forEachPendingFile(PendingKind::TempFile, [](const PendingFile& f) { unlink(f.path); });
  forEachPendingFile(PendingKind::TempFolder, [](const PendingFile& f) { rmdir(f.path); });
  cleanup.store(2);
}

// The handler stays in place until the cleanup is done: a second signal close behind the first
// (as `timeout` sends, or a second Ctrl+C), which another thread takes while this one cleans
// up, would otherwise find the default action and end the process at once, leaving the files.
// Only then does the signal get its default action back, and, held back while the handler
// runs, end the process as it would have once the handler returns.
void onTerminatingSignal(int signal) {
  removePendingFiles();
  struct sigaction standard;
  memset(&standard, 0, sizeof standard);
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

// Reading a mapped file that another process has cut short raises SIGBUS. The run ends like any
// other read error, with only async-signal-safe calls: the message, the temporary files removed.
void onBusError(int, siginfo_t* info, void*) {
  const char* address = static_cast<const char*>(info->si_addr);
  const char* path = nullptr;
  forEachPendingFile(PendingKind::Mapping, [&](const PendingFile& f) {
    if (address >= f.start && address < f.start + f.length) path = f.path;
  });
  if (!path) {
    signal(SIGBUS, SIG_DFL);
    return;  // not ours: the fault happens again and ends the process as usual
  }
  writeToStandardError("\n\nError: Read error, file: ");
  writeToStandardError(path);
  writeToStandardError(" (it changed while it was read)\n");
  removePendingFiles();
  _exit(1);
}

}  // namespace

void beginWorkerThread() {
  sigset_t held;
  terminatingSignals(&held);
  if (pthread_sigmask(SIG_BLOCK, &held, nullptr) == 0) terminatingSignalsHeldForGood = true;
}

void prepareProcess() {
#ifdef __GLIBC__
  // The C library grows a thread's heap a page at a time, each step taking the process's lock
  // of its memory map, which stalls every other thread's page faults: on many threads that lock
  // is most of a batch's time. Heaps grow 16 MB at a time instead (address space only: nothing
  // is touched until it is used).
  mallopt(M_TOP_PAD, 16 << 20);
#endif
  // Past a file-size limit a write then fails, and the run says so, instead of being killed.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onTerminatingSignal;
  // Every terminating signal is held back on the thread that runs the handler, and a second one
  // that another thread takes runs the handler too, so that none ends the process in the middle
  // of its cleanup.
  terminatingSignals(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  struct sigaction bus;
  memset(&bus, 0, sizeof bus);
  bus.sa_sigaction = onBusError;
  bus.sa_flags = SA_SIGINFO;
  sigemptyset(&bus.sa_mask);
  sigaction(SIGBUS, &bus, nullptr);
}

bool isTerminal(FILE* file) { return isatty(fileno(file)) != 0; }

// POSIX hands the arguments over as the bytes they were given.
std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
