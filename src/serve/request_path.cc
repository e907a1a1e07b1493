#include "serve/request_path.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the %XX escapes of `raw`; false for a '%' not followed by two hex digits.
bool percentDecode(const std::string& raw, std::string* decoded) {
  decoded->clear();
  for (std::string::size_type i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      decoded->push_back(raw[i]);
      continue;
    }
    if (i + 2 >= raw.size()) return false;
    int high = hexValue(raw[i + 1]), low = hexValue(raw[i + 2]);
    if (high < 0 || low < 0) return false;
    decoded->push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

// How one decoded segment is taken.
PathVerdict checkSegment(const std::string& segment) {
  bool onlyDots = true;
  for (char c : segment) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Separators of either system, a drive or stream colon, and control bytes (NUL among them)
    // would let one segment stand for more than one name, or end the name early.
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7f) {
      return PathVerdict::BadRequest;
    }
    if (c != '.' && c != ' ') onlyDots = false;
  }
  if (segment.empty() || onlyDots) return PathVerdict::BadRequest;
  return isHiddenName(segment) ? PathVerdict::NotFound : PathVerdict::Ok;
}

}  // namespace

bool isHiddenName(const std::string& name) {
  if (name.empty()) return false;
  // Hidden files (velmora's own temporary pages and records among them) stay private;
  // ".well-known" is the one hidden folder the web uses.
  if (name[0] == '.' && name != ".well-known") return true;
  // Windows drops a final dot or space from a name, so such a name would stand for another.
  char last = name.back();
  return last == '.' || last == ' ';
}

PathVerdict parseRequestTarget(const std::string& target, RequestPath* path) {
  *path = RequestPath();
  std::string::size_type end = target.find_first_of("?#");
  std::string raw = target.substr(0, end);
  if (end != std::string::npos && target[end] == '?') {
    path->query = target.substr(end, target.find('#', end) - end);
  }
  // Only the origin form ("/path"): an absolute URL, "*" or an authority is not a file here.
  if (raw.empty() || raw[0] != '/') return PathVerdict::BadRequest;
  path->rawPath = raw;
  path->folder = raw.back() == '/';
  PathVerdict verdict = PathVerdict::Ok;
  std::string::size_type start = 1;
  while (start < raw.size()) {
    std::string::size_type slash = raw.find('/', start);
    if (slash == std::string::npos) slash = raw.size();
    std::string segment;
    if (!percentDecode(raw.substr(start, slash - start), &segment)) return PathVerdict::BadRequest;
    PathVerdict v = checkSegment(segment);
    if (v == PathVerdict::BadRequest) return v;  // a bad segment anywhere outweighs a hidden one
    if (v == PathVerdict::NotFound) verdict = v;
    path->segments.push_back(segment);
    start = slash + 1;
  }
  return verdict;
}

std::string servedName(const RequestPath& path) {
  std::string name;
  for (const std::string& segment : path.segments) {
    if (!name.empty()) name += '/';
    name += segment;
  }
  if (path.folder || path.segments.empty()) name += name.empty() ? "index.html" : "/index.html";
  return name;
}
