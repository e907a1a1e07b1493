// Windows keys of written files. Windows takes "/" and "\" alike, passes over "." and ".." and
// drops trailing dots and blanks of a name; it finds a file under its short name too; and it
// compares names without regard to letter case. So the path is made full first, an existing
// file is known by the long name it is stored under, and the name is compared in capitals.
#include <string>

#include "platform/wide_text_win32.h"
#include "platform/written_file.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// The full path of `path` as Windows makes it; a path in the \\?\ form is full already.
std::wstring fullPath(const std::wstring& path) {
  if (path.compare(0, 4, L"\\\\?\\") == 0) {
    return path;
  }
  DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) {
    return path;
  }
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(path.c_str(), length, &full[0], nullptr);
  if (length == 0 || length >= full.size()) {
    return path;
  }
  full.resize(length);
  return full;
}

// The name `name` in capitals, as the file system compares names.
std::wstring compared(const std::wstring& name) {
  if (name.empty()) {
    return name;
  }
  int size = static_cast<int>(name.size());
  std::wstring upper(name.size(), L'\0');
  int made = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.c_str(), size, &upper[0],
                           size, nullptr, nullptr, 0);
  return made == size ? upper : name;
}

// The name that the existing file `full` is stored under (its long name, in its own case);
// `name` when there is no such file.
std::wstring storedName(const std::wstring& full, const std::wstring& name) {
  std::wstring wide;
  if (!widePath(wideToUtf8(full.c_str()), &wide)) {
    return name;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return name;
  }
  FindClose(search);
  return found.cFileName;
}

}  // namespace

std::string writtenFileKey(FileSystem& fileSystem, const std::string& path, FolderKeys* folders) {
  WriteTarget target = fileSystem.examineWriteTarget(path);
  std::wstring wide;
  if (!utf8ToWide(target.path, &wide) || wide.empty()) {
    return "path:" + target.path;
  }
  std::wstring full = fullPath(wide);
  std::wstring::size_type split = full.find_last_of(L"\\/");
  std::wstring folderPart = split == std::wstring::npos ? L".\\" : full.substr(0, split + 1);
  std::wstring name = split == std::wstring::npos ? full : full.substr(split + 1);
  if (target.exists) {
    name = storedName(full, name);
  }
  std::string folder = wideToUtf8(folderPart.c_str());
  std::string unknown = "path:" + wideToUtf8(compared(folderPart).c_str());
  return folderKey(fileSystem, folder, unknown, folders) + "\\" +
         wideToUtf8(compared(name).c_str());
}
