// Windows implementation of stop signals: a console control handler that sets a flag and an
// event that waits watch. It runs before the handler that removes temporary files (the one set
// last runs first), and hands a second Ctrl+C on to it.
#include <atomic>

#include "platform/stop_signal.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

std::atomic<int> stopAsked{0};
std::atomic<HANDLE> wakeEvent{nullptr};
bool caught = false;

void wake() {
  HANDLE event = wakeEvent.load();
  if (event) SetEvent(event);
}

// Runs in a thread of its own. Ctrl+C and Ctrl+Break: the first asks for a stop and is handled
// here; a second goes on to the other handlers, which end the process as before. A closed
// console, a logoff or a shutdown end the process whatever a handler does: the stop is asked
// for, and the other handlers remove the temporary files.
BOOL WINAPI onStopControl(DWORD type) {
  bool first = stopAsked.exchange(1) == 0;
  wake();
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return first ? TRUE : FALSE;
  return FALSE;
}

}  // namespace

void catchStopSignals() {
  if (!wakeEvent.load()) wakeEvent.store(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!caught && SetConsoleCtrlHandler(onStopControl, TRUE)) caught = true;
  if (stopAsked.load() != 0) wake();
}

void releaseStopSignals() {
  if (caught) SetConsoleCtrlHandler(onStopControl, FALSE);
  caught = false;
  HANDLE event = wakeEvent.exchange(nullptr);
  if (event) CloseHandle(event);
  stopAsked.store(0);
}

bool stopRequested() { return stopAsked.load() != 0; }

void requestStop() {
  stopAsked.store(1);
  wake();
}

intptr_t stopWakeHandle() { return reinterpret_cast<intptr_t>(wakeEvent.load()); }
