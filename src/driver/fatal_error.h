// The single way every part of velmora reports an error: print it and end the run.
#ifndef VELMORA_DRIVER_FATAL_ERROR_H_
#define VELMORA_DRIVER_FATAL_ERROR_H_

#include <cstdio>

// Lets the compiler check fatalError's format against its arguments, in the dialect of the C
// library's printf family (MinGW's headers name theirs); compilers without the check get none.
#if defined(__MINGW_PRINTF_FORMAT)
#define VELMORA_PRINTF_FORMAT(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define VELMORA_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define VELMORA_PRINTF_FORMAT(f, a)
#endif

/// Prints "\n\nError: <message>\n" to standard error, drops any unfinished page, exits with 1.
[[noreturn]] void fatalError(const char* format, ...) VELMORA_PRINTF_FORMAT(1, 2);

#endif  // VELMORA_DRIVER_FATAL_ERROR_H_
