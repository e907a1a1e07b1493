// Byte-string helpers shared by every subsystem: pattern replacement, the folder part of a
// path, the first or last n bytes of a text, a count with its noun, and the escapes of text
// written into HTML or XML.
#ifndef VELMORA_TEXT_STRINGS_H_
#define VELMORA_TEXT_STRINGS_H_

#include <cstddef>
#include <string>

/// Replaces every occurrence of `pattern` (non-empty) left to right, never rescanning output.
std::string replaceAll(const std::string& subject, const std::string& pattern,
                       const std::string& replacement);

/// The text before the last slash or backslash of `path`; empty when it has none.
std::string directoryOf(const std::string& path);

/// True when `path` holds a slash or a backslash.
bool hasDirectorySeparator(const std::string& path);

/// The first `n` bytes of `text`, or all of it when it is shorter.
std::string leftOf(const std::string& text, std::string::size_type n);

/// The last `n` bytes of `text`, or all of it when it is shorter.
std::string rightOf(const std::string& text, std::string::size_type n);

/// Like strstr for a `tag` that begins with '@', but fast on long texts with few '@'.
const char* findTag(const char* text, const char* tag);

/// `count` and the noun for it: "1 page", "2 pages".
std::string plural(size_t count, const char* one, const char* many);

/// Appends `c`'s escape when it is one of &, <, > and " (the characters that text written into
/// HTML or XML, attribute values too, must not hold); false, appending nothing, for any other.
bool appendMarkupEscape(char c, std::string* out);

#endif  // VELMORA_TEXT_STRINGS_H_
