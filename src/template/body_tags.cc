#include "template/body_tags.h"

#include <cstring>

namespace {

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `text` begins with the lower-case `word` in any letter case.
bool startsWithAnyCase(const char* text, const char* word) {
  for (; *word; ++text, ++word) {
    if (lowerCase(*text) != *word) return false;
  }
  return true;
}

// The first "<" + `name` in any letter case that is followed by a byte of `after`; null for none.
const char* findTagAnyCase(const char* text, const char* name, const char* after) {
  size_t length = strlen(name);
  for (const char* p = strchr(text, '<'); p; p = strchr(p + 1, '<')) {
    if (startsWithAnyCase(p + 1, name) && p[1 + length] != '\0' && strchr(after, p[1 + length])) {
      return p;
    }
  }
  return nullptr;
}

// The '>' that ends the tag whose name ends at `p`: quoted attribute values may hold a '>'.
const char* tagEnd(const char* p) {
  char quote = 0;
  for (; *p; ++p) {
    if (quote) {
      if (*p == quote) quote = 0;
    } else if (*p == '"' || *p == '\'') {
      quote = *p;
    } else if (*p == '>') {
      return p;
    }
  }
  return nullptr;
}

}  // namespace

const char* findBodyStart(const char* text) {
  const char* open = strstr(text, "<body>");
  if (!open) open = strstr(text, "<BODY>");
  if (open) return open + 6;
  // "<body class=...>", "<BODY\n  BGCOLOR=...>": the body begins after the tag's end. A CR
  // counts with the line feed, for files with CR LF line ends.
  open = findTagAnyCase(text, "body", " \t\r\n>");
  const char* end = open ? tagEnd(open + 5) : nullptr;
  return end ? end + 1 : nullptr;
}

const char* findBodyEnd(const char* text) {
  const char* close = strstr(text, "</body>");
  if (!close) close = strstr(text, "</BODY>");
  if (!close) close = findTagAnyCase(text, "/body", ">");
  return close;
}
