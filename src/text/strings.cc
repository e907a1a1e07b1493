// Byte-string helpers: no character-set conversion, positions count bytes.
#include "text/strings.h"

#include <cstring>

std::string replaceAll(const std::string& subject, const std::string& pattern,
                       const std::string& replacement) {
  std::string result;
  std::string::size_type position = 0;
  while (true) {
    std::string::size_type found = subject.find(pattern, position);
    if (found == std::string::npos) break;
    result.append(subject, position, found - position);
    result += replacement;
    // Goes on behind the match, so "aa" in "aaa" is replaced once and the last "a" stays. An empty
    // pattern would match at the same position without end.
    position = found + pattern.size();
  }
  result.append(subject, position, std::string::npos);
  return result;
}

std::string directoryOf(const std::string& path) {
  std::string::size_type last = path.find_last_of("/\\");
  if (last == std::string::npos) return std::string();
  // "/page.txt" gives an empty string too, just as a bare name does.
  return path.substr(0, last);
}

bool hasDirectorySeparator(const std::string& path) {
  return path.find_first_of("/\\") != std::string::npos;
}

std::string leftOf(const std::string& text, std::string::size_type n) { return text.substr(0, n); }

std::string rightOf(const std::string& text, std::string::size_type n) {
  // Without this, a larger `n` would wrap the subtraction around and substr would throw.
  if (n >= text.size()) return text;
  return text.substr(text.size() - n);
}

const char* findTag(const char* text, const char* tag) {
  size_t length = strlen(tag);
  // Only places that hold '@' are compared, so a tag beginning otherwise is not found.
  for (const char* p = strchr(text, '@'); p; p = strchr(p + 1, '@')) {
    if (strncmp(p, tag, length) == 0) return p;
  }
  return nullptr;
}

std::string plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// On false the caller still has to append `c` itself. An apostrophe is not escaped, so attribute
// values need double quotes around them.
bool appendMarkupEscape(char c, std::string* out) {
  switch (c) {
    case '&':
      *out += "&amp;";
      return true;
    case '<':
      *out += "&lt;";
      return true;
    case '>':
      *out += "&gt;";
      return true;
    case '"':
      *out += "&quot;";
      return true;
    default:
      return false;
  }
}
