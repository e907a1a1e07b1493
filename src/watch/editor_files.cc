#include "watch/editor_files.h"

#include <string>

#include "platform/temp_names.h"

namespace {

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool allDigits(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A swap file of vi's family: ".page.txt.swp", and ".swo", ".swn" and on for the next ones, and
// ".swx" for its test of the folder.
bool isSwapFile(const std::string& name) {
  size_t size = name.size();
  return name[0] == '.' && size >= 6 && name.compare(size - 4, 3, ".sw") == 0 &&
         name[size - 1] >= 'a' && name[size - 1] <= 'z';
}

// The file that vi's family makes to test whether it may write a folder: "4913", or 123 more
// for each one that is taken already.
bool isWriteTest(const std::string& name) {
  if (!allDigits(name)) return false;
  long number = std::stol(name);
  return number >= 4913 && (number - 4913) % 123 == 0 && number < 4913 + 123 * 1000;
}

// velmora's temporary pages: ".<page>~velmora.tmp" or ".<page>~velmora-<n>.tmp" beside the
// page, "<page>~<process id>.<8 hex digits>.tmp" in a folder of velmora's own.
bool isVelmoraTemporary(const std::string& name) {
  if (name[0] == '.') {
    if (endsWith(name, "~velmora.tmp")) return true;
    size_t tail = name.rfind("~velmora-");
    if (tail != std::string::npos && endsWith(name, ".tmp")) {
      std::string slot = name.substr(tail + 9, name.size() - 4 - (tail + 9));
      if (allDigits(slot)) return true;
    }
  }
  return tempFileOwner(name.c_str()) >= 0;
}

}  // namespace

bool isMomentaryFileName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return false;
  return name.back() == '~'                                            // backups: "page.txt~"
         || (name.size() > 1 && name[0] == '#' && name.back() == '#')  // autosaves: "#page.txt#"
         || startsWith(name, ".#")                                     // lock links: ".#page.txt"
         || isSwapFile(name) || isWriteTest(name)                      //
         || endsWith(name, "___jb_tmp___") || endsWith(name, "___jb_old___")  // safe writes
         || startsWith(name, ".goutputstream-")                               // GLib's replacements
         || endsWith(name, ".kate-swp")                                       //
         || (startsWith(name, ".~lock.") && name.back() == '#')  // office suites' locks
         || startsWith(name, "~$")                               //
         || endsWith(name, ".crswap")                            // browsers' file writes
         || isVelmoraTemporary(name);
}
