/*
 * Finds the addresses inside composite attribute values and reports them as begin and end offsets,
 * copying no text. The functions scan forward by index and share only the two ASCII helpers, no
 * state, so they may be called in any order. The offsets count bytes of the string passed in and
 * mean nothing for another form of it.
 */
#include "links/attribute_urls.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<ValueStretch> srcsetUrls(const std::string& value) {
  std::vector<ValueStretch> urls;
  size_t p = 0, n = value.size();
  for (;;) {
    while (p < n && (isBlank(value[p]) || value[p] == ',')) ++p;
    if (p == n) return urls;
    size_t begin = p;
    while (p < n && !isBlank(value[p])) ++p;
    size_t end = p;
    // The token has at least one byte, so end - 1 is in range. For "a.png, b.png 2x" the first
    // token "a.png," gives [0, 5), and the next starts at 7.
    if (value[end - 1] == ',') {
      while (end > begin && value[end - 1] == ',') --end;  // no descriptors
    } else {
      // The descriptors run to a comma outside parentheses.
      bool inParentheses = false;
      for (; p < n; ++p) {
        char c = value[p];
        if (inParentheses) {
          if (c == ')') inParentheses = false;
        } else if (c == '(') {
          // Without a closing parenthesis the rest of the value is swallowed, later candidates
          // included.
          inParentheses = true;
        } else if (c == ',') {
          ++p;
          break;
        }
      }
    }
    urls.push_back(ValueStretch{begin, end});
  }
}

bool refreshUrl(const std::string& value, ValueStretch* url) {
  size_t p = 0, n = value.size();
  while (p < n && isBlank(value[p])) ++p;
  size_t digits = p;
  while (p < n && value[p] >= '0' && value[p] <= '9') ++p;
  // A leading '.' passes without digits, so ".5;url=a" is accepted but "url=a" is not.
  if (p == digits && (p == n || value[p] != '.')) return false;
  while (p < n && ((value[p] >= '0' && value[p] <= '9') || value[p] == '.')) ++p;
  if (p < n) {
    if (value[p] != ';' && value[p] != ',' && !isBlank(value[p])) return false;
    while (p < n && isBlank(value[p])) ++p;
    // Only one separator is taken: "5;;url=a" yields ";url=a".
    if (p < n && (value[p] == ';' || value[p] == ',')) ++p;
    while (p < n && isBlank(value[p])) ++p;
  }
  if (p == n) return false;  // a delay alone reloads the page itself
  // "url=" (any letter case, blanks around the '='), then an optional quote; text that only
  // begins like it is the address itself.
  size_t whole = p;
  size_t q = p;
  bool named = false;
  if (lower(value[q]) == 'u') {
    if (q + 1 < n && lower(value[q + 1]) == 'r' && q + 2 < n && lower(value[q + 2]) == 'l') {
      q += 3;
      while (q < n && isBlank(value[q])) ++q;
      if (q < n && value[q] == '=') {
        ++q;
        while (q < n && isBlank(value[q])) ++q;
        named = true;
      }
    }
    if (!named) {
      *url = ValueStretch{whole, n};
      return true;
    }
    p = q;
  }
  char quote = 0;
  // After a bare "url=" p equals n, and the result is true with an empty stretch.
  if (p < n && (value[p] == '\'' || value[p] == '"')) quote = value[p++];
  size_t end = n;
  if (quote) {
    size_t close = value.find(quote, p);
    if (close != std::string::npos) end = close;
  }
  *url = ValueStretch{p, end};
  return true;
}

std::vector<ValueStretch> spaceSeparatedUrls(const std::string& value) {
  std::vector<ValueStretch> urls;
  size_t p = 0, n = value.size();
  for (;;) {
    while (p < n && isBlank(value[p])) ++p;
    if (p == n) return urls;
    size_t begin = p;
    while (p < n && !isBlank(value[p])) ++p;
    // Commas do not separate here: "a, b" gives "a," and "b".
    urls.push_back(ValueStretch{begin, p});
  }
}
