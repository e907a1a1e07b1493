#include "template/sections.h"

#include <cstring>

#include "driver/fatal_error.h"
#include "template/meta_tags.h"

namespace {

bool startsWith(const char* p, const char* prefix) {
  return strncmp(p, prefix, strlen(prefix)) == 0;
}

const char* skipSection(const char* from, bool elseCloses) {
  int depth = 1;
  const char* p = from;
  while (depth > 0) {
    p = strstr(p, "@[");
    if (!p) fatalError("missing @[End] tag for if-tag in input HTML template");
    if (startsWith(p, "@[If:")) {
      ++depth;
      p += 5;
    } else if (elseCloses && startsWith(p, "@[Else]")) {
      if (depth == 1) depth = 0;
      p += 7;
    } else if (startsWith(p, "@[End]")) {
      --depth;
      p += 6;
    } else {
      p += 1;
    }
  }
  return p;
}

}  // namespace

const char* skipToElseOrEnd(const char* from) { return skipSection(from, true); }

const char* skipToEnd(const char* from) { return skipSection(from, false); }

const char* renderIf(const std::string& name, const char* after) {
  if (name.empty()) fatalError("missing ident for IF-tag in input HTML template");
  return isMetaTagDefined(name) ? after : skipToElseOrEnd(after);
}
