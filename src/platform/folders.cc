// What both implementations of the folder layer share: velmora's own temporary names, and the
// levels of a path.
#include "platform/folders.h"

#include <cstring>

#include "platform/temp_names.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool endsWith(const std::string& text, const char* tail) {
  size_t length = strlen(tail);
  return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// True for "~velmora-<digits>.tmp" at the end of `name`.
bool endsWithSlotTail(const std::string& name) {
  if (!endsWith(name, ".tmp")) return false;
  // In ".PAGE~velmora-2.tmp" `end` is 15 and `digits` stops at 14, with the lead in the nine
  // characters before it.
  size_t end = name.size() - 4;
  size_t digits = end;
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  const char kLead[] = "~velmora-";
  size_t lead = sizeof kLead - 1;
  // At least one digit is required, and `digits >= lead` keeps the subtraction from wrapping below
  // zero on short names.
  return digits < end && digits >= lead && name.compare(digits - lead, lead, kLead) == 0;
}

// Where the part of `path` that is no folder of its own ends: the root.
size_t rootLength(const std::string& path, bool driveRoots) {
  size_t i = 0;
  if (driveRoots) {
    auto skipName = [&path](size_t from) {
      while (from < path.size() && !isSeparator(path[from])) ++from;
      return from < path.size() ? from + 1 : from;
    };
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == '?' &&
        isSeparator(path[3])) {
      i = 4;  // \\?\C:\... or \\?\UNC\host\share\...
      if (path.compare(i, 4, "UNC\\") == 0 || path.compare(i, 4, "UNC/") == 0) {
        return skipName(skipName(i + 4));
      }
    } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
      return skipName(skipName(2));  // \\host\share\...
    }
    // `i` is 4 after "\\?\" and 0 otherwise, so both "\\?\C:\a" and "C:\a" have their drive
    // skipped, ending at 7 and 3.
    if (path.size() >= i + 2 && path[i + 1] == ':' &&
        ((path[i] >= 'A' && path[i] <= 'Z') || (path[i] >= 'a' && path[i] <= 'z'))) {
      i += 2;
    }
  }
  while (i < path.size() && isSeparator(path[i])) ++i;
  return i;
}

}  // namespace

bool isOwnTemporaryName(const std::string& name) {
  if (name.empty() || name[0] != '.') return false;
  return name == ".velmora-tmp" || endsWith(name, "~velmora.tmp") || endsWithSlotTail(name) ||
         tempFileOwner(name.c_str()) >= 0;
}

std::vector<std::string> folderLevels(const std::string& path, bool driveRoots) {
  std::vector<std::string> levels;
  size_t start = rootLength(path, driveRoots);
  // Runs one past the last character, so the end of the path closes a level as a separator does.
  // "C:\a\\b" with `driveRoots` gives "C:\a" and "C:\a\\b"; the doubled separator makes no empty
  // level, since `i` equals `start` there.
  for (size_t i = start; i <= path.size(); ++i) {
    if (i < path.size() && !isSeparator(path[i])) continue;
    if (i > start) levels.push_back(path.substr(0, i));
    start = i + 1;
  }
  return levels;
}

bool FileSystem::makeFolders(const std::string& path, std::string* failedPath,
                             std::string* reason) {
  // The leading :: picks the free function; without it the name would find this member, which
  // would call itself without end.
  return ::makeFolders(path, failedPath, reason);
}
