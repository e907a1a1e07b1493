/*
 * Works out which system folder watches a list of files and folders needs, and turns what the
 * system reports back into the callers' own spellings. The list is grouped by folder under nameKey
 * keys; then each wanted folder gets its own watch or, while it is missing, one on the nearest
 * ancestor that can be watched. The maps in FolderPlacement refer to one another by those keys and
 * must change together: a watch stays while some wanted folder has a role on it. False from a
 * placing method means the system has no watch left to give.
 */
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_watch_internal.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Where the component after `start` ends, `count` times over: the index after the separator
// that ends the last one, or the path's length.
size_t afterComponents(const std::string& path, size_t start, int count) {
  size_t at = start;
  for (int i = 0; i < count && at < path.size(); ++i) {
    while (at < path.size() && !isSeparator(path[at])) ++at;
    if (at < path.size()) ++at;
  }
  return at;
}

// How long the root of `path` is: "/" on POSIX; "C:\", "\\server\share\", "\\?\C:\" or "\"
// on Windows; 0 for a relative path.
size_t rootLength(const std::string& path, char separator) {
  if (path.empty()) return 0;
  if (separator == '/') return path[0] == '/' ? 1 : 0;
  if (path.size() >= 2 && path[1] == ':') {
    // "C:\a" has the root "C:\" (3), but "C:a" only "C:" (2), since no separator follows the
    // drive.
    return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
  }
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && isSeparator(path[3])) {
      // At least four characters are certain here, so comparing from index 4 cannot throw.
      // "\\?\UNC\server\share\" skips two names from index 8; "\\?\C:\" skips one from index 4 and
      // gives 7.
      bool unc = path.compare(4, 4, "UNC\\") == 0 || path.compare(4, 4, "UNC/") == 0;
      return unc ? afterComponents(path, 8, 2) : afterComponents(path, 4, 1);
    }
    // "\\server\share\x" gives 15, the index of "x"; without anything after the share, the whole
    // length is the root.
    return afterComponents(path, 2, 2);
  }
  return isSeparator(path[0]) ? 1 : 0;
}

// `folder` and `name` joined by `separator` (a root already ends with one).
std::string join(const std::string& folder, const std::string& name, char separator) {
  if (!folder.empty() && isSeparator(folder.back())) return folder + name;
  return folder + separator + name;
}

// The caller's spelling of a folder and an entry's name: joined with the separator the spelling
// uses, so that the path reads as the caller's own.
std::string joinAsSpelled(const std::string& folder, const std::string& name) {
  char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
  return join(folder, name, separator);
}

void addOnce(std::vector<std::string>* list, const std::string& item) {
  if (std::find(list->begin(), list->end(), item) == list->end()) list->push_back(item);
}

// The name of the component of `below` that follows its ancestor `above`.
std::string nextComponent(const std::string& below, const std::string& above) {
  // Relies on `above` being a prefix of `below`, as only its length is used. After "C:\" the
  // search in "C:\a\b" starts at "a"; after "C:\a" it first skips the separator and gives "b".
  size_t start = above.size();
  while (start < below.size() && isSeparator(below[start])) ++start;
  size_t end = start;
  while (end < below.size() && !isSeparator(below[end])) ++end;
  return below.substr(start, end - start);
}

}  // namespace

// Brings a path to one form: "C:/a//./b/" becomes "C:\a\b" with a backslash as `separator`. ".."
// is kept, and a path with nothing left becomes ".".
std::string cleanPath(const std::string& path, char separator) {
  std::string unified = path;
  for (char& c : unified) {
    if (isSeparator(c)) c = separator;
  }
  size_t root = rootLength(unified, separator);
  // The root is copied whole, because splitting it like the rest would lose the doubled separator
  // of "\\server\share\" and the "." of "\\.\".
  std::string result = unified.substr(0, root);
  size_t at = root;
  while (at < unified.size()) {
    size_t end = unified.find(separator, at);
    if (end == std::string::npos) end = unified.size();
    std::string part = unified.substr(at, end - at);
    if (!part.empty() && part != ".") {
      if (result.size() > root) result += separator;
      result += part;
    }
    at = end + 1;
  }
  if (result.empty()) return ".";
  return result;
}

// Expects a path that went through cleanPath. "C:\a\b" gives "C:\a"; "C:\a" gives "C:\", because
// its last separator (2) lies inside the root (3); a root gives the empty string, which ends the
// climb in place().
std::string parentFolder(const std::string& native) {
  char separator = nativeSeparator();
  size_t root = rootLength(native, separator);
  if (native.size() <= root) return std::string();
  size_t last = native.find_last_of(separator);
  if (last == std::string::npos || last < root) return native.substr(0, root);
  return native.substr(0, last);
}

std::map<std::string, WatchedFolder> arrangeByFolder(const WatchList& list) {
  std::map<std::string, WatchedFolder> folders;
  for (const std::string& file : list.files) {
    std::string native = absoluteNativePath(file);
    std::string folder = parentFolder(native);
    if (folder.empty()) continue;  // a root is no file
    // A root keeps its final separator, so the name in "C:\x" starts at 3, while in "C:\a\x" it
    // starts one past the folder's length, at 5.
    size_t nameStart = folder.size() + (isSeparator(folder.back()) ? 0 : 1);
    WatchedFolder& entry = folders[nameKey(folder)];
    entry.native = folder;
    // Two spellings of one file share a key but both stay in the list, so a change is reported
    // under each of them.
    addOnce(&entry.names[nameKey(native.substr(nameStart))], file);
  }
  for (const std::string& folder : list.folders) {
    std::string native = absoluteNativePath(folder);
    WatchedFolder& entry = folders[nameKey(native)];
    entry.native = native;
    addOnce(&entry.wholeAs, folder);
  }
  return folders;
}

// A name can match both ways: as a listed file, and as an entry of a folder watched whole, where
// any name counts. The set keeps equal paths from being reported twice.
void reportEntry(const WatchedFolder& folder, const std::string& name,
                 std::set<std::string>* paths) {
  auto named = folder.names.find(nameKey(name));
  if (named != folder.names.end()) paths->insert(named->second.begin(), named->second.end());
  for (const std::string& spelling : folder.wholeAs) paths->insert(joinAsSpelled(spelling, name));
}

// For a folder that appeared or vanished as a whole: each file listed in it counts as changed,
// whether or not an event named it.
void reportFolder(const WatchedFolder& folder, std::set<std::string>* paths) {
  paths->insert(folder.wholeAs.begin(), folder.wholeAs.end());
  for (const auto& named : folder.names) paths->insert(named.second.begin(), named.second.end());
}

bool FolderPlacement::set(const WatchList& list) {
  std::map<std::string, WatchedFolder> wanted = arrangeByFolder(list);
  // Folders no longer watched lose their roles first, but their system watches go only after
  // the new folders are placed: a watch that both need is never removed and made again.
  std::vector<std::string> released;
  for (auto it = wanted_.begin(); it != wanted_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    auto placed = placed_.find(it->first);
    // Noted before dropRole, which erases the placed_ entry.
    if (placed != placed_.end()) released.push_back(placed->second);
    dropRole(it->first);
    it = wanted_.erase(it);
  }
  bool ok = true;
  for (auto& folder : wanted) {
    bool known = wanted_.count(folder.first) != 0;
    // A known folder takes over the new names and spellings while its watch stays as it is; only
    // new folders are placed.
    wanted_[folder.first] = std::move(folder.second);
    bool self = false;
    if (!known && !place(folder.first, &self)) {
      ok = false;
      break;
    }
  }
  for (const std::string& native : released) releaseIfUnused(native);
  return ok;
}

// True does not mean watched: `missing` has to be checked as well. A new watch starts without a
// role, so the caller must give it one or call releaseIfUnused.
bool FolderPlacement::ensure(const std::string& native, bool* missing) {
  *missing = false;
  std::string key = nameKey(native);
  if (watches_.count(key)) return true;
  int id = -1;
  switch (system_->addFolderWatch(native, &id)) {
    case SystemFolderWatches::Added::Yes:
      watches_[key].id = id;
      pathsOfId_[id].insert(key);
      return true;
    case SystemFolderWatches::Added::Missing:
      *missing = true;
      return true;
    case SystemFolderWatches::Added::Exhausted:
      break;
  }
  return false;
}

// Needs `key` in wanted_ and without a role. If "C:\a\b\c" is wanted and only "C:\a" exists, the
// watch lands on "C:\a" and standingIn gets the key of "b", the name whose appearance is worth
// another try.
bool FolderPlacement::place(const std::string& key, bool* self) {
  *self = false;
  const std::string wantedPath = wanted_.at(key).native;
  char separator = nativeSeparator();
  // Up to the nearest folder that can be watched.
  std::string at = wantedPath;
  for (;;) {
    bool missing = false;
    if (!ensure(at, &missing)) return false;
    if (!missing) break;
    at = parentFolder(at);
    // No placed_ entry is made, so anyMissing keeps counting this folder and retryMissing comes
    // back to it.
    if (at.empty()) return true;  // not even a root can be watched: nothing to wait for
  }
  // And down again: a folder below may have been made before the watch above it began, and
  // then that watch never sees it made.
  while (nameKey(at) != key) {
    std::string next = join(at, nextComponent(wantedPath, at), separator);
    bool missing = false;
    if (!ensure(next, &missing)) {
      releaseIfUnused(at);
      return false;
    }
    if (missing) break;
    // Released only once the folder below is watched, so that there is no moment without a watch
    // on the way.
    releaseIfUnused(at);
    at = next;
  }
  std::string atKey = nameKey(at);
  placed_[key] = at;
  SystemWatch& watch = watches_[atKey];
  if (atKey == key) {
    watch.self.insert(key);
    *self = true;
  } else {
    watch.standingIn[nameKey(nextComponent(wantedPath, at))].insert(key);
  }
  return true;
}

// Takes away the role only; the system watch stays until releaseIfUnused, which lets callers place
// the folder again first.
void FolderPlacement::dropRole(const std::string& key) {
  auto placed = placed_.find(key);
  if (placed == placed_.end()) return;
  auto watch = watches_.find(nameKey(placed->second));
  if (watch != watches_.end()) {
    watch->second.self.erase(key);
    for (auto it = watch->second.standingIn.begin(); it != watch->second.standingIn.end();) {
      it->second.erase(key);
      // Emptied sets must go, because releaseIfUnused takes any standingIn entry as a sign of use.
      it = it->second.empty() ? watch->second.standingIn.erase(it) : std::next(it);
    }
  }
  placed_.erase(placed);
}

void FolderPlacement::releaseIfUnused(const std::string& native) {
  std::string key = nameKey(native);
  auto watch = watches_.find(key);
  if (watch == watches_.end() || !watch->second.self.empty() || !watch->second.standingIn.empty()) {
    return;
  }
  int id = watch->second.id;
  watches_.erase(watch);
  auto sharing = pathsOfId_.find(id);
  if (sharing == pathsOfId_.end()) return;
  sharing->second.erase(key);
  // Several paths can share one id, so the system watch ends only with the last of them.
  if (sharing->second.empty()) {
    pathsOfId_.erase(sharing);
    system_->removeFolderWatch(id);
  }
}

bool FolderPlacement::replace(const std::string& key, std::set<std::string>* paths) {
  auto placed = placed_.find(key);
  std::string old = placed == placed_.end() ? std::string() : placed->second;
  bool wasSelf = !old.empty() && nameKey(old) == key;
  dropRole(key);
  bool self = false;
  bool ok = place(key, &self);
  // After place(), so that a watch which is chosen again has its role back and survives.
  if (!old.empty()) releaseIfUnused(old);
  // A folder that has just become watchable may have been filled before its watch began, and no
  // event tells of those entries; so everything listed in it is reported.
  if (self && !wasSelf) reportFolder(wanted_.at(key), paths);
  return ok;
}

bool FolderPlacement::entryChanged(int id, const std::string& name, std::set<std::string>* paths) {
  auto sharing = pathsOfId_.find(id);
  if (sharing == pathsOfId_.end()) return true;
  // A copy, as replace() below can release this very watch and erase the set.
  std::set<std::string> watched = sharing->second;
  std::string key = nameKey(name);
  for (const std::string& native : watched) {
    auto watch = watches_.find(native);
    if (watch == watches_.end()) continue;
    for (const std::string& folder : watch->second.self) {
      reportEntry(wanted_.at(folder), name, paths);
    }
    auto waiting = watch->second.standingIn.find(key);
    if (waiting == watch->second.standingIn.end()) continue;
    // The next folder on the way to missing ones appeared (or changed): try them again.
    std::set<std::string> missing = waiting->second;
    for (const std::string& folder : missing) {
      if (!replace(folder, paths)) return false;
    }
  }
  return true;
}

bool FolderPlacement::watchLost(int id, std::set<std::string>* paths) {
  auto sharing = pathsOfId_.find(id);
  if (sharing == pathsOfId_.end()) return true;
  std::set<std::string> watched = sharing->second;
  // The id and its watches_ entries must be gone before place() runs, since ensure() takes any
  // entry in watches_ for a working watch.
  pathsOfId_.erase(sharing);
  system_->removeFolderWatch(id);
  std::set<std::string> lost;
  for (const std::string& native : watched) {
    auto watch = watches_.find(native);
    if (watch == watches_.end()) continue;
    for (const std::string& folder : watch->second.self) {
      reportFolder(wanted_.at(folder), paths);  // everything in it went with it
      lost.insert(folder);
    }
    for (const auto& waiting : watch->second.standingIn) {
      lost.insert(waiting.second.begin(), waiting.second.end());
    }
    watches_.erase(watch);
  }
  for (const std::string& folder : lost) {
    placed_.erase(folder);
    bool self = false;
    if (!place(folder, &self)) return false;
    // Also covers a folder that was still waited for and turns out to exist now.
    if (self) reportFolder(wanted_.at(folder), paths);
  }
  return true;
}

bool FolderPlacement::anyMissing() const {
  for (const auto& folder : wanted_) {
    auto placed = placed_.find(folder.first);
    // Placed under another key means that an ancestor stands in for it.
    if (placed == placed_.end() || nameKey(placed->second) != folder.first) return true;
  }
  return false;
}

// Finds folders that were made without an event: each missing one is placed afresh, and replace()
// reports those that now have their own watch.
bool FolderPlacement::retryMissing(std::set<std::string>* paths) {
  std::vector<std::string> missing;
  for (const auto& folder : wanted_) {
    auto placed = placed_.find(folder.first);
    if (placed == placed_.end() || nameKey(placed->second) != folder.first) {
      missing.push_back(folder.first);
    }
  }
  for (const std::string& folder : missing) {
    if (!replace(folder, paths)) return false;
  }
  return true;
}
