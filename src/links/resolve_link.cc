#include "links/resolve_link.h"

#include <algorithm>
#include <cstdint>

#include "html/char_refs.h"

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSlash(char c) { return c == '/' || c == '\\'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the valid UTF-8 sequence at text[at], or 0 when none begins there.
size_t utf8Length(const std::string& text, size_t at) {
  unsigned char b = static_cast<unsigned char>(text[at]);
  size_t n = text.size() - at;
  auto cont = [&](size_t i) {
    return i < n && (static_cast<unsigned char>(text[at + i]) & 0xc0) == 0x80;
  };
  if (b < 0x80) return 1;
  if (b >= 0xc2 && b <= 0xdf) return cont(1) ? 2 : 0;
  if (b >= 0xe0 && b <= 0xef) {
    if (!cont(1) || !cont(2)) return 0;
    unsigned char b1 = static_cast<unsigned char>(text[at + 1]);
    if (b == 0xe0 && b1 < 0xa0) return 0;   // overlong
    if (b == 0xed && b1 >= 0xa0) return 0;  // a surrogate
    return 3;
  }
  if (b >= 0xf0 && b <= 0xf4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    unsigned char b1 = static_cast<unsigned char>(text[at + 1]);
    if (b == 0xf0 && b1 < 0x90) return 0;
    if (b == 0xf4 && b1 >= 0x90) return 0;
    return 4;
  }
  return 0;
}

// `text` with each byte that begins no valid UTF-8 sequence (and each broken sequence) as
// U+FFFD, as a browser's decoder gives a UTF-8 page to its parser.
std::string validUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = utf8Length(text, i);
    if (n == 0) {
      out += "\xef\xbf\xbd";
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

bool isValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t n = utf8Length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The %XX escapes decoded; a '%' without two hex digits stays as it is.
std::string percentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hexDigitValue(text[i + 1]), low = hexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The address as the URL parser takes it: leading and trailing controls and spaces cut, every
// tab and line feed (and CR) dropped, the text valid UTF-8.
std::string cleanAddress(const std::string& value) {
  size_t begin = 0, end = value.size();
  while (begin < end && static_cast<unsigned char>(value[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(value[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    if (value[i] != '\t' && value[i] != '\n' && value[i] != '\r') out.push_back(value[i]);
  }
  return isValidUtf8(out) ? out : validUtf8(out);
}

// The scheme that begins `address` ("https" of "HTTPS://x"), in lower case; "" for none.
std::string schemeOf(const std::string& address) {
  if (address.empty() || !isAsciiLetter(address[0])) return "";
  for (size_t i = 1; i < address.size(); ++i) {
    char c = address[i];
    if (c == ':') {
      std::string scheme = address.substr(0, i);
      for (char& s : scheme) s = lower(s);
      return scheme;
    }
    if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') break;
  }
  return "";
}

// "." and "..", also written with %2e.
bool isSingleDot(const std::string& s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && lower(s[2]) == 'e');
}

bool isDoubleDot(const std::string& s) {
  if (s == "..") return true;
  std::string l;
  for (char c : s) l.push_back(lower(c));
  return l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Appends the names of the path `input` ('/' or '\' between them) to `path`, with "." and
// ".." taken as the URL parser takes them; `aboveRoot` is set by a ".." that has no name to
// take away.
void appendPath(const std::string& input, std::vector<std::string>* path, bool* aboveRoot) {
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < input.size() && !isSlash(input[end])) ++end;
    std::string segment = input.substr(start, end - start);
    bool last = end == input.size();
    if (isDoubleDot(segment)) {
      if (path->empty()) {
        *aboveRoot = true;
      } else {
        path->pop_back();
      }
      if (last) path->push_back("");
    } else if (isSingleDot(segment)) {
      if (last) path->push_back("");
    } else {
      path->push_back(segment);
    }
    if (last) return;
    start = end + 1;
  }
}

// A name as an address writes it, so that decoding the address gives it back.
std::string encodeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '%' || c == '?' || c == '#' || c == '\\' || c == '/') {
      static const char kHex[] = "0123456789ABCDEF";
      unsigned char b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The fragment as the URL parser keeps it: controls, blanks, quotes, angle brackets, a
// backquote and every byte past ASCII percent-encoded.
std::string encodeFragment(const std::string& fragment) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : fragment) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7f || c == '"' || c == '<' || c == '>' || c == '`') {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Why the preview server would never serve the (decoded) name `name`; null when it would.
const char* unservedName(const std::string& name) {
  bool onlyDots = true;
  for (char c : name) {
    unsigned char b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') return "a name holds an escaped slash or backslash";
    if (c == ':') return "a name holds a ':', which no file name on Windows can";
    if (b < 0x20 || b == 0x7f) return "a name holds a control byte";
    if (c != '.' && c != ' ') onlyDots = false;
  }
  if (name.empty()) return "an empty name (two slashes in a row)";
  if (onlyDots) return "a name of dots only";
  if (name[0] == '.' && name != ".well-known") return "a hidden name, which is never served";
  if (name.back() == '.' || name.back() == ' ') {
    return "a name that ends in a dot or a blank, which Windows would change";
  }
  return nullptr;
}

LinkTarget broken(const std::string& reason) {
  LinkTarget target;
  target.verdict = LinkVerdict::Broken;
  target.reason = reason;
  return target;
}

LinkTarget external(const std::string& scheme) {
  LinkTarget target;
  target.verdict = LinkVerdict::External;
  target.scheme = scheme;
  return target;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += '/';
    out += name;
  }
  return out;
}

// The file that the path `path` (as an address writes it) names in the output folder, as the
// preview server finds it.
LinkTarget findFile(std::vector<std::string> path, const SiteEntries& site) {
  bool folder = path.empty() || path.back().empty();
  if (!path.empty() && path.back().empty()) path.pop_back();
  std::vector<std::string> names;
  for (const std::string& segment : path) {
    std::string name = percentDecode(segment);
    if (const char* why = unservedName(name)) return broken(why);
    names.push_back(name);
  }
  LinkTarget target;
  std::string file = joined(names);
  SiteEntries::Kind kind = file.empty() ? SiteEntries::Kind::Folder : site.kind(file);
  if (kind == SiteEntries::Kind::File && !folder) {
    target.verdict = LinkVerdict::Found;
    target.path = file;
    return target;
  }
  if (kind == SiteEntries::Kind::File) {
    target.verdict = LinkVerdict::Missing;
    target.path = file;
    target.reason = "a file named as a folder (a '/' after it)";
    return target;
  }
  if (kind == SiteEntries::Kind::None) {
    target.verdict = LinkVerdict::Missing;
    target.path = folder && !file.empty() ? file + "/index.html" : file;
    target.reason = folder ? "no such folder" : "no such file";
    if (file.empty()) target.path = "index.html";
    return target;
  }
  // A folder stands for its index.html; named without its slash, the server sends the
  // browser there first.
  target.path = file.empty() ? "index.html" : file + "/index.html";
  target.redirected = !folder;
  if (site.kind(target.path) == SiteEntries::Kind::File) {
    target.verdict = LinkVerdict::Found;
  } else {
    target.verdict = LinkVerdict::Missing;
    target.reason = "a folder without an index.html";
  }
  return target;
}

}  // namespace

LinkBase linkBase(const std::string& pagePath, const std::string* baseHref) {
  LinkBase base;
  size_t start = 0;
  for (size_t i = 0; i <= pagePath.size(); ++i) {
    if (i == pagePath.size() || isSlash(pagePath[i])) {
      std::string name = pagePath.substr(start, i - start);
      if (!name.empty() && name != ".") base.page.push_back(encodeName(name));
      start = i + 1;
    }
  }
  base.path = base.page;
  if (!baseHref) return base;
  std::string address = cleanAddress(*baseHref);
  std::string scheme = schemeOf(address);
  if (!scheme.empty() || (address.size() >= 2 && isSlash(address[0]) && isSlash(address[1]))) {
    base.external = true;
    base.scheme = scheme;
    return base;
  }
  address = address.substr(0, address.find_first_of("?#"));
  if (address.empty()) return base;
  std::vector<std::string> path;
  if (isSlash(address[0])) {
    address.erase(0, 1);
  } else {
    path = base.page;
    if (!path.empty()) path.pop_back();
  }
  appendPath(address, &path, &base.aboveRoot);
  base.path = path;
  return base;
}

LinkTarget resolveLink(const std::string& value, const LinkBase& base, const SiteEntries& site) {
  std::string address = cleanAddress(value);
  std::string scheme = schemeOf(address);
  if (scheme.size() == 1) {
    return broken("'" + address.substr(0, 2) + "' is a drive: a browser reads '" + scheme +
                  ":' as a scheme");
  }
  if (!scheme.empty()) return external(scheme);
  if (address.size() >= 2 && isSlash(address[0]) && isSlash(address[1])) return external("");
  if (base.external) return external(base.scheme);

  LinkTarget fragment;
  size_t hash = address.find('#');
  if (hash != std::string::npos) {
    fragment.hasFragment = true;
    fragment.fragment = encodeFragment(address.substr(hash + 1));
    address.erase(hash);
  }
  address.erase(std::min(address.find('?'), address.size()));
  if (base.aboveRoot && !(!address.empty() && isSlash(address[0]))) {
    return broken("the page's <base href> leads above the output folder");
  }
  std::vector<std::string> path;
  bool aboveRoot = false;
  if (address.empty()) {
    path = base.path;
  } else if (isSlash(address[0])) {
    appendPath(address.substr(1), &path, &aboveRoot);
  } else {
    path = base.path;
    if (!path.empty()) path.pop_back();
    appendPath(address, &path, &aboveRoot);
  }
  if (aboveRoot) return broken("a '..' leads above the output folder");
  LinkTarget target = findFile(path, site);
  target.hasFragment = fragment.hasFragment;
  target.fragment = fragment.fragment;
  if (target.verdict == LinkVerdict::Found && !target.redirected) {
    std::vector<std::string> names;
    for (const std::string& segment : base.page) names.push_back(percentDecode(segment));
    if (joined(names) == target.path) target.verdict = LinkVerdict::SamePage;
  }
  return target;
}

FragmentMatch findFragment(const std::string& fragment, const std::vector<std::string>& ids) {
  if (fragment.empty()) return FragmentMatch::Top;
  if (std::binary_search(ids.begin(), ids.end(), fragment)) return FragmentMatch::Element;
  std::string decoded = validUtf8(percentDecode(fragment));
  if (std::binary_search(ids.begin(), ids.end(), decoded)) return FragmentMatch::Element;
  if (decoded.size() == 3 && lower(decoded[0]) == 't' && lower(decoded[1]) == 'o' &&
      lower(decoded[2]) == 'p') {
    return FragmentMatch::Top;
  }
  return FragmentMatch::Missing;
}
