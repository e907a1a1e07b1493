// Ending a mode that runs until it is stopped (watching) cleanly. Normally INT, TERM and HUP
// (Ctrl+C, Ctrl+Break and a closed console on Windows) end the process at once, its temporary
// files removed first (see process.h). While stop signals are caught, the first of them only
// asks the process to stop and wakes what waits for file changes, so the work under way ends
// as it would and its files clean up after themselves; a second one ends the process as before.
#ifndef VELMORA_PLATFORM_STOP_SIGNAL_H_
#define VELMORA_PLATFORM_STOP_SIGNAL_H_

#include <cstdint>

/// From now on, catches the stop signals as described above (a signal that the process was
/// started to ignore stays ignored). Call after prepareProcess.
void catchStopSignals();

/// The handlers of before again, and no stop asked for (for tests).
void releaseStopSignals();

/// True once a stop has been asked for.
bool stopRequested();

/// Asks for a stop as a first signal would.
void requestStop();

/// For the platform's own waits: a descriptor that is readable (POSIX), or the handle of an
/// event that is set (Windows), once a stop has been asked for; -1 (POSIX) or 0 (Windows) while
/// stop signals are not caught.
intptr_t stopWakeHandle();

#endif  // VELMORA_PLATFORM_STOP_SIGNAL_H_
