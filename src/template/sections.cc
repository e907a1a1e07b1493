#include "template/sections.h"

#include <cstring>

namespace {

// True when the text at `p` begins with `pattern`, wholly before `end` (null for none).
bool startsWith(const char* p, const char* end, const char* pattern) {
  size_t length = strlen(pattern);
  return (!end || static_cast<size_t>(end - p) >= length) && strncmp(p, pattern, length) == 0;
}

// The scan finds every "@[" with strchr, which stops at the first match: unlike strstr on the
// rest of the text, it stays linear under the sanitizers, which measure a strstr's whole text.
const char* skipSection(const char* from, const char* end, bool elseCloses) {
  int depth = 1;
  const char* p = from;
  while (depth > 0) {
    p = strchr(p, '@');
    if (!p || (end && p >= end)) return nullptr;
    if (startsWith(p, end, "@[If:")) {
      ++depth;
      p += 5;
    } else if (startsWith(p, end, "@[IfEntry:")) {
      ++depth;
      p += 10;
    } else if (elseCloses && startsWith(p, end, "@[Else]")) {
      if (depth == 1) depth = 0;
      p += 7;
    } else if (startsWith(p, end, "@[End]")) {
      --depth;
      p += 6;
    } else {
      p += 1;
    }
  }
  return p;
}

const char* skipToElseOrEnd(const char* from, const char* end) {
  return skipSection(from, end, true);
}

}  // namespace

const char* skipToEnd(const char* from, const char* end) { return skipSection(from, end, false); }

const char* renderIf(const MetaTagTable& table, const std::string& name, const char* after,
                     const char* end) {
  return enterSection(isMetaTagDefined(table, name), after, end);
}

const char* enterSection(bool written, const char* after, const char* end) {
  return written ? after : skipToElseOrEnd(after, end);
}

PageError missingIfNameError() {
  return PageError::fault("missing ident for IF-tag in input HTML template");
}

PageError missingEndError() {
  return PageError::fault("missing @[End] tag for if-tag in input HTML template");
}
