/*
 * Reads a tag by jumping from delimiter to delimiter, so a tag can hold no escaped or nested ']'.
 */
#include "template/tags.h"

#include <cstring>

const char kTextAtHint[] =
    "every \"@[\" begins a tag; write \"&#64;[\" where the text itself is meant";

const char* findAny(const char* p, const char* end, const char* stops) {
  // strcspn stops only at a NUL, so it may run past `end` and is then pulled back.
  const char* found = p + strcspn(p, stops);
  return end && found > end ? end : found;
}

const char* argumentEnd(const char* p, const char* end) { return findAny(p, end, "]%"); }

const char* parseTag(const char* at, const char* end, ParsedTag* tag) {
  const char* p = at + 2;
  const char* nameEnd = findAny(p, end, ":]");
  tag->name.assign(p, nameEnd);
  tag->argument.clear();
  p = nameEnd;
  if (p != end && *p == ':') {
    ++p;
    const char* stop = argumentEnd(p, end);
    tag->argument.assign(p, stop);
    p = stop;
    // A '%' after the argument begins a comment that runs to the ']'.
    if (p != end && *p == '%') p = findAny(p + 1, end, "]");
  }
  // "@[If:a%b]" gives "If" and "a"; `end` is tested first because the byte there may itself be
  // ']'.
  if (p == end || *p != ']') return nullptr;
  return p + 1;
}

PageError unclosedTagError() {
  return PageError::fault("missing ']' in input HTML template").because(hintLine(kTextAtHint));
}
