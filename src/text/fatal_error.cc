#include "text/fatal_error.h"

#include <cstdio>

std::string formatText(const char* format, va_list args) {
  char small[512];
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(small, sizeof small, format, args);
  std::string text;
  if (length >= static_cast<int>(sizeof small)) {
    // Long paths make long messages: they are never cut.
    text.resize(static_cast<size_t>(length) + 1);
    vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  } else if (length >= 0) {
    text.assign(small, static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

void fatalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PageError error{formatText(format, args), "", "", false};
  va_end(args);
  throw error;
}

void fatalErrorWhy(const std::string& why, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PageError error{formatText(format, args), "", why, false};
  va_end(args);
  throw error;
}

void usageError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PageError error{formatText(format, args), "", "", true};
  va_end(args);
  throw error;
}

std::string reasonLine(const std::string& text) { return "  reason: " + text + "\n"; }

std::string hintLine(const std::string& text) { return "  hint: " + text + "\n"; }
