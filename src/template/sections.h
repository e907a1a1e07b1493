// Conditional sections, "@[If:name]...@[Else]...@[End]": passing over text that is not to be
// written, by a raw scan that counts nesting and neither parses nor writes anything.
#ifndef VELMORA_TEMPLATE_SECTIONS_H_
#define VELMORA_TEMPLATE_SECTIONS_H_

#include <string>

#include "template/meta_tags.h"

/// Returns the position right after the "@[End]" that closes the section whose else-part begins
/// at `from`; the text ends at its NUL or at `end` (null for none). Null when the text ends
/// first.
const char* skipToEnd(const char* from, const char* end);

/// The If tag: where rendering goes on after "@[If:name]" that ends at `after`: right there
/// when `name` (not empty) is defined, else after the section's "@[Else]" or "@[End]"; null when
/// the text ends first.
const char* renderIf(const MetaTagTable& table, const std::string& name, const char* after,
                     const char* end);

/// Where rendering goes on after a section tag that ends at `after`: right there when
/// `written`, else after the section's "@[Else]" or "@[End]"; null when the text ends first.
const char* enterSection(bool written, const char* after, const char* end);

/// The error for an If tag without a name.
PageError missingIfNameError();

/// The error for a section that the text ends in.
PageError missingEndError();

#endif  // VELMORA_TEMPLATE_SECTIONS_H_
