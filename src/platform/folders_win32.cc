// Windows implementation of the folder layer: FindFirstFileExW, whose entries carry their kinds,
// CreateDirectoryW level by level, and the working folder, all through the wide functions.
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/system_error.h"
#include "platform/wide_text_win32.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// The reason given when widePath refuses a path: no file call was made for it, so there is no
// error code to turn into text.
const char kBadPath[] = "No such file or directory";

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a failed query must be
// ruled out before that bit is tested.
bool isFolderAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

ListOutcome listFolder(const std::string& path, std::vector<FolderEntry>* entries,
                       std::string* reason) {
  entries->clear();
  std::wstring pattern;
  if (!widePath(path.empty() ? "." : path, &pattern)) {
    *reason = kBadPath;
    return ListOutcome::Missing;
  }
  // A separator is added only where none ends the path: `src` becomes `src\*`, while `C:\` becomes
  // `C:\*` without a doubled backslash.
  if (pattern.back() != L'\\' && pattern.back() != L'/') {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) {
      return ListOutcome::Listed;  // a folder without even "." (a drive's empty root)
    }
    *reason = systemErrorText(code);
    return code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY || code == ERROR_INVALID_NAME
               ? ListOutcome::Missing
               : ListOutcome::Failed;
  }
  do {
    const wchar_t* name = found.cFileName;
    if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) {
      // In a do-while loop `continue` jumps to the condition, so a skipped name still moves the
      // search on.
      continue;
    }
    FolderEntry entry;
    entry.name = wideToUtf8(name);
    if (isOwnTemporaryName(entry.name)) {
      continue;
    }
    DWORD attributes = found.dwFileAttributes;
    entry.kind =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
    entry.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entries->push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  // The loop ends both at the last entry and on an error. The code telling them apart is taken
  // before FindClose, which may overwrite it. After an error, the entries read so far stay in
  // `entries`.
  DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    *reason = systemErrorText(code);
    return ListOutcome::Failed;
  }
  return ListOutcome::Listed;
}

bool makeFolders(const std::string& path, std::string* failedPath, std::string* reason) {
  std::wstring wide;
  // One query settles the case where the folder exists. A path that cannot be widened goes on to
  // the loop, which names the level at fault.
  if (widePath(path, &wide) && isFolderAttributes(GetFileAttributesW(wide.c_str()))) {
    return true;
  }
  for (const std::string& level : folderLevels(path, true)) {
    if (!widePath(level, &wide)) {
      *failedPath = level;
      *reason = kBadPath;
      return false;
    }
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
      continue;
    }
    // The creation error is saved first, because the attribute query below can replace it.
    DWORD code = GetLastError();
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (isFolderAttributes(attributes)) {
      continue;  // there already, or made by another process just now
    }
    *failedPath = level;
    *reason =
        attributes != INVALID_FILE_ATTRIBUTES ? "a file is in the way" : systemErrorText(code);
    return false;
  }
  return true;
}

bool changeWorkingFolder(const std::string& path, std::string* reason) {
  std::wstring wide;
  if (!widePath(path, &wide)) {
    *reason = kBadPath;
    return false;
  }
  if (SetCurrentDirectoryW(wide.c_str())) {
    return true;
  }
  *reason = systemErrorText(GetLastError());
  return false;
}

bool workingFolder(std::string* path, std::string* reason) {
  // With no buffer the call returns the size needed including the final null; with one that fits,
  // the length without it. For `C:\work` that is 8, then 7. A second result above `length` means
  // the folder changed to a longer one between the calls, and the buffer was not filled.
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  std::vector<wchar_t> buffer(length + 1);
  DWORD written = length > 0 ? GetCurrentDirectoryW(length + 1, buffer.data()) : 0;
  if (written == 0 || written > length) {
    *reason = systemErrorText(GetLastError());
    return false;
  }
  *path = wideToUtf8(buffer.data());
  return true;
}
