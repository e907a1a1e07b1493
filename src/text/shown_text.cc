#include "text/shown_text.h"

#include <cstddef>

namespace {

bool isContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `i` of `text`, or 0 for none.
size_t sequenceLength(const std::string& text, size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = lead >= 0xf0 && lead < 0xf5 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
  }
  return length;
}

void appendEscape(std::string* out, unsigned char c) {
  const char digits[] = "0123456789abcdef";
  if (c == '\n') {
    *out += "\\n";
  } else if (c == '\r') {
    *out += "\\r";
  } else {
    *out += "\\x";
    *out += digits[c >> 4];
    *out += digits[c & 0xf];
  }
}

bool needsEscape(const std::string& text, bool keepLineFeeds) {
  for (char byte : text) {
    unsigned char c = static_cast<unsigned char>(byte);
    if ((c < 0x20 && c != '\t' && !(keepLineFeeds && c == '\n')) || c >= 0x7f) return true;
  }
  return false;
}

std::string escaped(const std::string& text, bool keepLineFeeds) {
  // Most messages hold nothing to escape: they are passed on as they are.
  if (!needsEscape(text, keepLineFeeds)) return text;
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && !(keepLineFeeds && c == '\n')) || c == 0x7f) {
        appendEscape(&out, c);
      } else {
        out += text[i];
      }
      ++i;
      continue;
    }
    size_t length = sequenceLength(text, i);
    if (length == 0) {
      // A byte of another encoding than UTF-8: shown as it is, unless it is a C1 control.
      if (c < 0xa0) {
        appendEscape(&out, c);
      } else {
        out += text[i];
      }
      ++i;
    } else if (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
      appendEscape(&out, c);
      appendEscape(&out, static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace

std::string shownText(const std::string& text) { return escaped(text, false); }

std::string shownLines(const std::string& text) { return escaped(text, true); }
