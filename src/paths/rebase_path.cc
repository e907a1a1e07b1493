#include "paths/rebase_path.h"

#include <vector>

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the root of `path` (0 for a relative path).
size_t rootLength(const std::string& path) {
  auto afterName = [&path](size_t from) {
    while (from < path.size() && !isSeparator(path[from])) ++from;
    return from < path.size() ? from + 1 : from;
  };
  size_t at = 0;
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == '?' &&
      isSeparator(path[3])) {
    at = 4;  // \\?\C:\... or \\?\UNC\host\share\...
    if (path.compare(at, 3, "UNC") == 0 && path.size() > at + 3 && isSeparator(path[at + 3])) {
      return afterName(afterName(at + 4));
    }
  } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    return afterName(afterName(2));  // \\host\share\...
  }
  if (path.size() >= at + 2 && isDriveLetter(path[at]) && path[at + 1] == ':') at += 2;
  while (at < path.size() && isSeparator(path[at])) ++at;
  return at;
}

// A path as its root and its names, with "." and empty names left out and each ".." taken
// together with the name before it (at a root, ".." stays at the root).
struct Names {
  std::string root;
  std::vector<std::string> names;
};

void addNames(const std::string& path, size_t from, Names* into) {
  for (size_t at = from; at <= path.size();) {
    size_t end = at;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    std::string name = path.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == ".." && !into->names.empty() && into->names.back() != "..") {
      into->names.pop_back();
    } else if (name != ".." || into->root.empty()) {
      into->names.push_back(name);
    }
  }
}

Names namesOf(const std::string& path) {
  Names split;
  size_t root = rootLength(path);
  split.root = path.substr(0, root);
  addNames(path, root, &split);
  return split;
}

// Two roots are one when they differ only in their separators (a share's final one may be left
// out) and the drive letter's case.
bool sameRoot(std::string a, std::string b) {
  while (!a.empty() && isSeparator(a.back())) a.pop_back();
  while (!b.empty() && isSeparator(b.back())) b.pop_back();
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (isSeparator(x) && isSeparator(y)) continue;
    if (isDriveLetter(x) && isDriveLetter(y) && (x | 0x20) == (y | 0x20)) continue;
    if (x != y) return false;
  }
  return true;
}

char separatorOf(const std::string& path, const std::string& dir) {
  std::string::size_type at = path.find_first_of("\\/");
  if (at != std::string::npos) return path[at];
  at = dir.find_first_of("\\/");
  return at != std::string::npos ? dir[at] : '\\';
}

}  // namespace

bool isAbsolutePath(const std::string& path) { return rootLength(path) > 0; }

std::string rebasePath(const std::string& path, const std::string& dir, const std::string& start) {
  if (path.empty() || isAbsolutePath(path)) return path;
  Names base = namesOf(dir);
  if (!base.root.empty()) {
    Names from = namesOf(start);
    if (!from.root.empty() && sameRoot(from.root, base.root)) {
      // Up from the starting folder to what it shares with `dir`, then down to `dir`.
      size_t common = 0;
      while (common < from.names.size() && common < base.names.size() &&
             from.names[common] == base.names[common]) {
        ++common;
      }
      Names relative;
      for (size_t i = common; i < from.names.size(); ++i) relative.names.push_back("..");
      for (size_t i = common; i < base.names.size(); ++i) relative.names.push_back(base.names[i]);
      base = relative;
    }
  }
  addNames(path, 0, &base);
  char separator = separatorOf(path, dir);
  std::string joined = base.root;
  for (size_t i = 0; i < base.names.size(); ++i) {
    if (i > 0) joined += separator;
    joined += base.names[i];
  }
  return joined.empty() ? "." : joined;
}
