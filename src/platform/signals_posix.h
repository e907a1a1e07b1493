// The signals that end a run and that its handlers clean up after (POSIX): the process layer
// installs the handlers, the file layer holds the signals back while it changes what they
// clean up.
#ifndef VELMORA_PLATFORM_SIGNALS_POSIX_H_
#define VELMORA_PLATFORM_SIGNALS_POSIX_H_

#include <signal.h>

/// Fills `set` with the terminating signals whose handlers remove the temporary files.
inline void terminatingSignals(sigset_t* set) {
  sigemptyset(set);
  sigaddset(set, SIGINT);
  sigaddset(set, SIGTERM);
  sigaddset(set, SIGHUP);
}

/// True on a thread that holds them back for its whole life (a worker thread).
inline thread_local bool terminatingSignalsHeldForGood = false;

#endif  // VELMORA_PLATFORM_SIGNALS_POSIX_H_
