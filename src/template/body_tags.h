// Where a content file's body is: between its opening and its closing body tag. The exact
// forms "<body>" and "</body>" (or all upper case) come first; a file that has neither form of
// a tag falls back to that tag in any letter case, the opening one with attributes.
#ifndef VELMORA_TEMPLATE_BODY_TAGS_H_
#define VELMORA_TEMPLATE_BODY_TAGS_H_

/// The first byte after the opening body tag of the NUL-terminated `text`; null when it has
/// none.
const char* findBodyStart(const char* text);

/// The first byte of the closing body tag of `text`; null when it has none.
const char* findBodyEnd(const char* text);

#endif  // VELMORA_TEMPLATE_BODY_TAGS_H_
