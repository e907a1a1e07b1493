// The one error type: whatever goes wrong while a page is made ends that page with it. It is
// caught where the page starts, which reports it and cleans up.
#ifndef VELMORA_TEXT_FATAL_ERROR_H_
#define VELMORA_TEXT_FATAL_ERROR_H_

#include <string>

// Lets the compiler check a format against its arguments, in the dialect of the C library's
// printf family (MinGW's headers name theirs); compilers without the check get none.
#if defined(__MINGW_PRINTF_FORMAT)
#define VELMORA_PRINTF_FORMAT(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define VELMORA_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define VELMORA_PRINTF_FORMAT(f, a)
#endif

/// An error that ends the page.
struct PageError {
  std::string message;  ///< the text after "Error: " (for a usage error: what was wrong)
  std::string where;    ///< lines that say where: "  at ...", the source line, "  from ..."
  std::string why;      ///< lines that say why: "  reason: ...", "  hint: ..."
  bool usage = false;   ///< a mistake on the command line: the usage text is shown
};

/// Ends the page with the formatted message.
[[noreturn]] void fatalError(const char* format, ...) VELMORA_PRINTF_FORMAT(1, 2);

/// Ends the page with the formatted message and the `why` lines.
[[noreturn]] void fatalErrorWhy(const std::string& why, const char* format, ...)
    VELMORA_PRINTF_FORMAT(2, 3);

/// Ends the page with the usage text, after a line that says what was wrong.
[[noreturn]] void usageError(const char* format, ...) VELMORA_PRINTF_FORMAT(1, 2);

/// "  reason: <text>\n": what the system said when a call failed.
std::string reasonLine(const std::string& text);

/// "  hint: <text>\n": what may mend the mistake.
std::string hintLine(const std::string& text);

#endif  // VELMORA_TEXT_FATAL_ERROR_H_
