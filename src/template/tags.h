// The tag syntax, "@[" name [":" argument ["%" comment]] "]", shared by the renderer and by the
// scans that look for include tags, so that both read a tag the same way.
#ifndef VELMORA_TEMPLATE_TAGS_H_
#define VELMORA_TEMPLATE_TAGS_H_

#include <string>

#include "text/page_error.h"

/// A parsed tag: its name, and its argument (empty when it has no ':').
struct ParsedTag {
  std::string name;
  std::string argument;
};

/// The first of the bytes `stops` at or after `p`, or the text's end: its NUL, or `end` when
/// that comes first (null for none).
const char* findAny(const char* p, const char* end, const char* stops);

/// Where a tag argument that begins at `p` ends: at its first ']' or '%', or the text's end.
const char* argumentEnd(const char* p, const char* end);

/// The hint for a tag that is no tag: text that holds "@[".
extern const char kTextAtHint[];

/// Parses the tag at `at` (its "@["); returns the position after its ']', or null when the text
/// ends first.
const char* parseTag(const char* at, const char* end, ParsedTag* tag);

/// The error for a tag whose text ends before its ']'.
PageError unclosedTagError();

#endif  // VELMORA_TEMPLATE_TAGS_H_
