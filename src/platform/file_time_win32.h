// Windows file times (100-nanosecond ticks since 1601) as velmora counts time: nanoseconds
// since 1970. For the Windows platform files only.
#ifndef VELMORA_PLATFORM_FILE_TIME_WIN32_H_
#define VELMORA_PLATFORM_FILE_TIME_WIN32_H_

#include <cstdint>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

/// 100-nanosecond intervals from 1601-01-01 (the FILETIME origin) to 1970-01-01.
const int64_t kFileTimeUnixOffset = 116444736000000000LL;

/// The FILETIME `time` in nanoseconds since 1970-01-01.
inline int64_t unixNanos(const FILETIME& time) {
  int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kFileTimeUnixOffset) * 100;
}

#endif  // VELMORA_PLATFORM_FILE_TIME_WIN32_H_
