// POSIX implementation of stop signals: a handler that sets a flag and writes a byte to a pipe
// that waits watch (the pipe is never drained, so every wait after it sees the stop too).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "platform/stop_signal.h"

namespace {

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kStopSignalCount = 3;

std::atomic<int> stopAsked{0};
std::atomic<int> wakeWriter{-1};
int wakeReader = -1;
struct sigaction previous[kStopSignalCount];
bool caught[kStopSignalCount] = {false, false, false};

void wake() {
  int writer = wakeWriter.load();
  if (writer < 0) return;
  char byte = 1;
  ssize_t written = write(writer, &byte, 1);  // a full pipe already wakes every wait
  (void)written;
}

// Only async-signal-safe calls. A second signal puts the handler of before back and raises the
// signal again; it is blocked while this handler runs, so that handler takes it on return.
void onStopSignal(int signal) {
  int savedErrno = errno;
  if (stopAsked.exchange(1) != 0) {
    for (int i = 0; i < kStopSignalCount; ++i) {
      if (kStopSignals[i] == signal && caught[i]) sigaction(signal, &previous[i], nullptr);
    }
    raise(signal);
  } else {
    wake();
  }
  errno = savedErrno;
}

}  // namespace

void catchStopSignals() {
  if (wakeReader < 0) {
    int ends[2];
    if (pipe(ends) == 0) {
      for (int end : ends) {
        fcntl(end, F_SETFD, FD_CLOEXEC);
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
      }
      wakeReader = ends[0];
      wakeWriter.store(ends[1]);
    }
  }
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = onStopSignal;
  action.sa_flags = SA_RESTART;  // the work under way goes on undisturbed
  for (int i = 0; i < kStopSignalCount; ++i) {
    if (caught[i]) continue;
    struct sigaction old;
    if (sigaction(kStopSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    previous[i] = old;
    caught[i] = true;
    sigaction(kStopSignals[i], &action, nullptr);
  }
  if (stopAsked.load() != 0) wake();
}

void releaseStopSignals() {
  for (int i = 0; i < kStopSignalCount; ++i) {
    if (!caught[i]) continue;
    sigaction(kStopSignals[i], &previous[i], nullptr);
    caught[i] = false;
  }
  int writer = wakeWriter.exchange(-1);
  if (writer >= 0) close(writer);
  if (wakeReader >= 0) close(wakeReader);
  wakeReader = -1;
  stopAsked.store(0);
}

bool stopRequested() { return stopAsked.load() != 0; }

void requestStop() {
  stopAsked.store(1);
  wake();
}

intptr_t stopWakeHandle() { return wakeReader; }
