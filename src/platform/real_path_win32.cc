// Windows implementation of resolved names: the final path of an open handle, which follows
// links and junctions, in its \\?\ form with '\' as the one separator. Its normalized form
// names every level by its long name, never by a short 8.3 alias, so that what a name is (a
// hidden one, say) can be told from it.
#include "platform/real_path.h"
#include "platform/wide_text_win32.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

bool realPath(const std::string& path, std::string* resolved) {
  std::wstring wide;
  if (!widePath(path, &wide)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  // No access asked: only the handle's name is wanted. Folders need backup semantics.
  HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::vector<wchar_t> name(MAX_PATH + 1);
  DWORD length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= name.size()) {
    name.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(handle);
  if (length == 0 || length >= name.size()) return false;
  name[length] = L'\0';
  *resolved = wideToUtf8(name.data());
  return true;
}

bool isInsideFolder(const std::string& folder, const std::string& resolved) {
  if (resolved.compare(0, folder.size(), folder) != 0) return false;
  if (resolved.size() == folder.size()) return true;
  return folder.back() == '\\' || resolved[folder.size()] == '\\';
}

bool namesBelowFolder(const std::string& folder, const std::string& resolved,
                      std::vector<std::string>* names) {
  names->clear();
  if (!isInsideFolder(folder, resolved)) return false;
  std::string::size_type start = folder.size();
  while (start < resolved.size()) {
    std::string::size_type end = resolved.find('\\', start);
    if (end == std::string::npos) end = resolved.size();
    if (end > start) names->push_back(resolved.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

bool isRootedPath(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}
