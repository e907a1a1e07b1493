// The operating system's own words for a failed call, shared by the platform files that report
// reasons: strerror on POSIX, FormatMessage on Windows.
#ifndef VELMORA_PLATFORM_SYSTEM_ERROR_H_
#define VELMORA_PLATFORM_SYSTEM_ERROR_H_

#include <string>

/// The message for the C library's error number `code` (an errno value).
std::string errorNumberText(int code);

#ifdef _WIN32
/// The message for the Windows error `code` (a GetLastError value), without its line break and
/// final full stop.
std::string systemErrorText(unsigned long code);
#endif

#endif  // VELMORA_PLATFORM_SYSTEM_ERROR_H_
