// Text for the wide (UTF-16) functions of Windows: velmora's UTF-8 paths and messages turned
// into UTF-16 and back, and paths in the form that passes any length.
#ifndef VELMORA_PLATFORM_WIDE_TEXT_WIN32_H_
#define VELMORA_PLATFORM_WIDE_TEXT_WIN32_H_

#include <string>

/// UTF-8 bytes as UTF-16; false for bytes that are not UTF-8.
bool utf8ToWide(const std::string& text, std::wstring* wide);

/// A NUL-terminated UTF-16 string as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string wideToUtf8(const wchar_t* wide);

/// The path as the wide functions take it, of any length; false for a path that names no file
/// (empty, or not UTF-8).
bool widePath(const std::string& path, std::wstring* wide);

#endif  // VELMORA_PLATFORM_WIDE_TEXT_WIN32_H_
