// The up-to-date check: a page whose output is newer than every input is not made again.
#ifndef VELMORA_DRIVER_UP_TO_DATE_H_
#define VELMORA_DRIVER_UP_TO_DATE_H_

#include <cstdint>
#include <string>

/// The path's modification time in nanoseconds, 0 when it cannot be examined; traces under -v.
int64_t fileTime(const std::string& path);

/// True when the output exists and no input is newer; a missing included file counts as newer.
bool isUpToDate();

#endif  // VELMORA_DRIVER_UP_TO_DATE_H_
