/*
 * Works on page paths as plain text, without looking at the disk. normalPagePath brings a path to
 * the one form that the splitting and linking functions expect, with '/' as the only separator.
 * pageLink builds on rootPath for the way up and on escapedUrlPath for the way down.
 * mayHoldPagesOf compares the folders of two patterns and answers true whenever it cannot tell.
 */
#include "lists/page_paths.h"

#include <vector>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// True for the bytes that a URL's path holds as they are.
bool keptInUrl(unsigned char c, bool everyNonAscii) {
  if (c >= 0x80) return !everyNonAscii;
  if (c <= 0x20 || c == 0x7f) return false;
  switch (c) {
    // '%' is among these, so text that is already escaped is escaped again: "%20" becomes "%2520".
    case '"':
    case '#':
    case '%':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case '\'':
    case '&':
      return false;
  }
  return true;
}

}  // namespace

bool normalPagePath(const std::string& path, std::string* normal) {
  normal->clear();
  bool absolute = !path.empty() && isSeparator(path[0]);
  // Any path with ':' as its second character counts as one with a drive, "c:x.html" included.
  bool drive = path.size() > 1 && path[1] == ':';
  std::vector<std::string> names;
  bool above = false;
  std::string name;
  // Runs one step past the end so that the last name is closed as if a separator followed.
  // "a/./b//../c.html" collects a and b, drops b, and gives "a/c.html".
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !isSeparator(path[i])) {
      name += path[i];
      continue;
    }
    if (name == "..") {
      if (names.empty()) {
        // Stays set whatever follows: "a/../../b" is above the folder although it ends in a name.
        above = true;
      } else {
        names.pop_back();
      }
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    name.clear();
  }
  if (absolute || drive || above) {
    // Only the slashes change here; "." and ".." stay in the text.
    for (char c : path) *normal += c == '\\' ? '/' : c;
    return false;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) *normal += '/';
    *normal += names[i];
  }
  return true;
}

std::string escapedUrlPath(const std::string& text, bool everyNonAscii) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, so that a byte beyond ASCII gives a valid index below: 0xE9 becomes "%E9".
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '/' || keptInUrl(byte, everyNonAscii)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string folderPart(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string rootPath(const std::string& page) {
  std::string up;
  for (char c : page) {
    if (c == '/') up += "../";
  }
  return up;
}

std::string pageLink(const std::string& from, const std::string& to) {
  // The folders the two share, whole names only.
  size_t shared = 0;
  for (size_t i = 0; i < from.size() && i < to.size() && from[i] == to[i]; ++i) {
    // Moves only at a slash, so half a name is not taken as shared. From en/posts/a.html to
    // en/b.html, "en/" is shared and the link is "../b.html"; posts/a.html and posts-old/b.html
    // share nothing.
    if (from[i] == '/') shared = i + 1;
  }
  std::string link = rootPath(from.substr(shared));
  link += escapedUrlPath(to.substr(shared), false);
  return link;
}

bool mayHoldPagesOf(const std::string& pattern, const std::string& output) {
  // The folder each names, as a normal path, when no wildcard stands in it.
  auto fixedFolder = [](const std::string& path, std::string* folder) {
    // A '**' takes folders too, wherever it stands.
    if (path.find("**") != std::string::npos) return false;
    std::string::size_type slash = path.find_last_of("/\\");
    std::string part = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (part.find('*') != std::string::npos) return false;
    std::string normal;
    // An absolute path, or one that leads above the root, cannot be compared, so the caller
    // answers true.
    if (!normalPagePath(part, &normal)) return false;
    *folder = normal;
    return true;
  };
  std::string setFolder, pageFolder;
  if (!fixedFolder(pattern, &setFolder) || !fixedFolder(output, &pageFolder)) return true;
  return setFolder == pageFolder;
}
