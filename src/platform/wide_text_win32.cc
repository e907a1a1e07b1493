#include "platform/wide_text_win32.h"

#include <limits.h>
#include <string.h>
#include <wchar.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// UTF-8 bytes as UTF-16; false for bytes that are not UTF-8.
bool utf8ToWide(const std::string& text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) {
    return true;
  }
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    return false;
  }
  int bytes = static_cast<int>(text.size());
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, nullptr, 0);
  if (length <= 0) {
    return false;
  }
  wide->resize(static_cast<size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, &(*wide)[0],
                             length) == length;
}

// A NUL-terminated UTF-16 string as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string wideToUtf8(const wchar_t* wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) {
    return std::string();
  }
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], length, nullptr, nullptr);
  text.resize(static_cast<size_t>(length) - 1);  // without the NUL
  return text;
}

namespace {

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, wcslen(prefix), prefix) == 0;
}

}  // namespace

// The path as the wide functions take it: UTF-16 and, when its full form is too long for the
// classic limit of MAX_PATH characters, that full form with the \\?\ prefix, under which Windows
// applies no limit. Under the prefix Windows takes the path literally (slashes are not
// separators, "." and ".." are names), so the full form comes from GetFullPathNameW, which
// resolves all of that the way the unprefixed path would be resolved. Returns false for a path
// that names no file: empty, or not UTF-8 (such a path is treated like a missing file).
bool widePath(const std::string& path, std::wstring* wide) {
  if (path.empty() || !utf8ToWide(path, wide)) {
    return false;
  }
  if (startsWith(*wide, L"\\\\?\\")) {
    return true;  // already in the form that Windows passes on untouched
  }
  // The limit counts the full path, so a short relative path in a deep folder needs the prefix
  // too. The common case fits into the buffer on the stack and is passed on as it was given.
  wchar_t buffer[MAX_PATH];
  DWORD length = GetFullPathNameW(wide->c_str(), MAX_PATH, buffer, nullptr);
  if (length < MAX_PATH) {
    return true;  // short enough (or not resolvable: then the call itself fails)
  }
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide->c_str(), length, &full[0], nullptr);
  if (length == 0 || length >= full.size()) {
    return true;
  }
  full.resize(length);
  if (startsWith(full, L"\\\\.\\") || startsWith(full, L"\\\\?\\")) {
    *wide = L"\\\\?\\" + full.substr(4);  // a device path, already resolved
  } else if (startsWith(full, L"\\\\")) {
    *wide = L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
  } else {
    *wide = L"\\\\?\\" + full;
  }
  return true;
}
