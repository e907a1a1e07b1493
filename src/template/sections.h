// Conditional sections, "@[If:name]...@[Else]...@[End]": passing over text that is not to be
// written, by a raw scan that counts nesting and neither parses nor writes anything.
#ifndef VELMORA_TEMPLATE_SECTIONS_H_
#define VELMORA_TEMPLATE_SECTIONS_H_

#include <string>

#include "template/meta_tags.h"

/// Returns the position right after the "@[Else]" or "@[End]" that closes the section opened
/// just before `from`; the text ends at its NUL or at `end` (null for none). Fatal "missing
/// @[End] tag ..." when the text ends first.
const char* skipToElseOrEnd(const char* from, const char* end);

/// As skipToElseOrEnd, but only an "@[End]" closes the section.
const char* skipToEnd(const char* from, const char* end);

/// The If tag: where rendering goes on after "@[If:name]" that ends at `after`.
const char* renderIf(const MetaTagTable& table, const std::string& name, const char* after,
                     const char* end);

#endif  // VELMORA_TEMPLATE_SECTIONS_H_
