/*
 * Builds the error value that ends a page and the text put into it. The setters return the error
 * itself so that calls chain; at() replaces the place, while because() appends, so reasons and
 * hints keep their call order.
 */
#include "text/page_error.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "text/shown_text.h"

PageError PageError::fault(std::string message) {
  PageError error;
  error.message = std::move(message);
  return error;
}

PageError PageError::usage(std::string message) {
  PageError error;
  error.kind = Kind::Usage;
  error.message = std::move(message);
  return error;
}

PageError& PageError::at(std::string whereLines) {
  where = std::move(whereLines);
  return *this;
}

PageError& PageError::because(const std::string& whyLines) {
  why += whyLines;
  return *this;
}

// Long paths make long messages, which are never cut.
std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_list again;
  va_copy(again, args);
  char small[512];
  int length = vsnprintf(small, sizeof small, format, args);
  std::string text;
  // From 512 characters on, text is made one byte longer for the closing NUL, which the last
  // resize drops.
  if (length >= static_cast<int>(sizeof small)) {
    text.resize(static_cast<size_t>(length) + 1);
    vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  } else if (length >= 0) {
    text.assign(small, static_cast<size_t>(length));
  }
  va_end(again);
  va_end(args);
  return text;
}

std::string reasonLine(const std::string& text) { return "  reason: " + shownText(text) + "\n"; }

std::string hintLine(const std::string& text) { return "  hint: " + shownText(text) + "\n"; }
