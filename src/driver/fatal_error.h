// The single way every part of velmora reports an error: print it and end the run.
#ifndef VELMORA_DRIVER_FATAL_ERROR_H_
#define VELMORA_DRIVER_FATAL_ERROR_H_

/// Prints "\n\nError: <message>\n" to standard error, drops any unfinished page, exits with 1.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // VELMORA_DRIVER_FATAL_ERROR_H_
