// The one error type: whatever goes wrong while a page is made ends that page with a PageError,
// built where the fault is found, with what went wrong, where and why. It is caught where the
// page starts, which reports it and lets the page's output go.
#ifndef VELMORA_TEXT_PAGE_ERROR_H_
#define VELMORA_TEXT_PAGE_ERROR_H_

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

/// An error that ends the page. Made by fault() or usage(), then given its lines with at() and
/// because(): throw PageError::fault("...").at(where).because(hintLine("...")).
struct PageError {
  enum class Kind { Fault, Usage };

  /// A fault: shown as "Error: <message>" with its lines.
  static PageError fault(std::string message);
  /// A mistake on the command line: what was wrong, then the usage text.
  static PageError usage(std::string message);

  /// Sets the lines that say where: "  at ...", the source line, "  from ...".
  PageError& at(std::string whereLines);
  /// Adds lines that say why: "  reason: ...", "  hint: ...".
  PageError& because(const std::string& whyLines);

  bool isUsage() const { return kind == Kind::Usage; }

  Kind kind = Kind::Fault;
  std::string message;
  std::string where;
  std::string why;
};

/// The printf-style format with its arguments, at any length.
std::string formatText(const char* format, ...) VELMORA_PRINTF_FORMAT(1, 2);

/// "  reason: <text>\n": what the system said when a call failed.
std::string reasonLine(const std::string& text);

/// "  hint: <text>\n": what may mend the mistake.
std::string hintLine(const std::string& text);

#endif  // VELMORA_TEXT_PAGE_ERROR_H_
