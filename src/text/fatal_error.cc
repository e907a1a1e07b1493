/*
 * Formats printf-style arguments into a message and throws it as a PageError with `where` left
 * empty; the line builders at the end make single lines for `why`, passing their text through
 * shownText.
 */
#include "text/fatal_error.h"

#include <cstdarg>
#include <cstdio>

#include "text/shown_text.h"

namespace {

// The printf-style format with its arguments, at any length: long paths make long messages,
// which are never cut.
std::string formatText(const char* format, va_list args) {
  char small[512];
  // The first vsnprintf uses up `args`, so the second pass needs a copy taken beforehand.
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(small, sizeof small, format, args);
  std::string text;
  // A length of 512 does not fit, as the NUL needs a byte too: the text grows to 513, is formatted
  // again, then drops the NUL. A negative length leaves it empty.
  if (length >= static_cast<int>(sizeof small)) {
    text.resize(static_cast<size_t>(length) + 1);
    vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  } else if (length >= 0) {
    text.assign(small, static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace

void fatalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatText(format, args);
  va_end(args);
  throw PageError{message, "", "", false};
}

void fatalErrorWhy(const std::string& why, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatText(format, args);
  va_end(args);
  throw PageError{message, "", why, false};
}

void usageError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatText(format, args);
  va_end(args);
  throw PageError{message, "", "", true};
}

std::string reasonLine(const std::string& text) { return "  reason: " + shownText(text) + "\n"; }

std::string hintLine(const std::string& text) { return "  hint: " + shownText(text) + "\n"; }
