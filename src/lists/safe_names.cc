/*
 * Turns the values of a meta-tag into file names. A comma-separated text is split into distinct,
 * trimmed values; a value becomes a name by a walk over its decoded bytes that keeps or replaces
 * each character; a list of values then gets names that stay distinct when letter case is ignored.
 * One folding serves both the comparison of names and the test for device names. The functions
 * share no state between calls.
 */
#include "lists/safe_names.h"

#include <unordered_map>

#include "html/char_refs.h"
#include "text/digest.h"

namespace {

// Counted in bytes, before the digest is added: a cut name can reach 64 + 1 + 8 = 73 bytes.
const size_t kLongestName = 64;

// The length of the UTF-8 character at `p` (of `left` bytes), or 0 when it is none.
size_t utf8Length(const unsigned char* p, size_t left) {
  unsigned char c = p[0];
  // Bytes from 0xf5 up come out as 3 here, so the next line must refuse them. 0xc0 and 0xc1 give
  // 0: they could only begin overlong forms.
  size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
  if (c >= 0xf5 || length == 0 || length > left) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xc0) != 0x80) return 0;
  }
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  if (c == 0xe0 && p[1] < 0xa0) return 0;
  if (c == 0xed && p[1] >= 0xa0) return 0;
  if (c == 0xf0 && p[1] < 0x90) return 0;
  if (c == 0xf4 && p[1] >= 0x90) return 0;
  return length;
}

// Folds first, so "Com1" is caught. "com0" and "com10" are not: the port must be one digit from 1
// to 9.
bool isDeviceName(const std::string& name) {
  std::string lower = foldedName(name);
  for (const char* device : {"con", "prn", "aux", "nul"}) {
    if (lower == device) return true;
  }
  return lower.size() == 4 &&
         (lower.compare(0, 3, "com") == 0 || lower.compare(0, 3, "lpt") == 0) && lower[3] >= '1' &&
         lower[3] <= '9';
}

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

// "a, b,,a" gives "a" and "b". Repeats are found after trimming, and case counts.
std::vector<std::string> splitValues(const std::string& value) {
  std::vector<std::string> values;
  size_t start = 0;
  // At `start == size` (an empty text or a trailing comma) one more empty piece is cut and
  // dropped; `start` then passes the end.
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    std::string one = trimmed(value.substr(start, comma - start));
    bool seen = false;
    for (const std::string& v : values) seen = seen || v == one;
    if (!one.empty() && !seen) values.push_back(one);
    start = comma + 1;
  }
  return values;
}

// Works on bytes and keeps the length: "É" (c3 89) becomes c3 a9. Characters outside ASCII and
// Latin-1 pass unchanged.
std::string foldedName(const std::string& name) {
  std::string folded;
  folded.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 'A' && c <= 'Z') {
      folded += static_cast<char>(c + 32);
    } else if (c == 0xc3 && i + 1 < name.size()) {
      // U+00C0 to U+00DE (but U+00D7, the multiplication sign) are the capitals of U+00E0 on.
      unsigned char next = static_cast<unsigned char>(name[i + 1]);
      folded += name[i];
      folded +=
          static_cast<char>(next >= 0x80 && next <= 0x9e && next != 0x97 ? next + 0x20 : next);
      ++i;
    } else {
      folded += name[i];
    }
  }
  return folded;
}

std::string safeName(const std::string& value) {
  std::string decoded;
  // Decoding comes first so that "Q&amp;A" becomes "Q-A" and not "Q-amp-A".
  decodeAttributeValue(value.data(), value.size(), &decoded, nullptr);
  std::string name;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(decoded.data());
  size_t size = decoded.size();
  // Where each character of the name begins, to cut it at a character's end.
  std::vector<size_t> starts;
  // Drops a dash at the front or after another one, and records a start only when it writes, so
  // `starts` keeps one entry per character.
  auto dash = [&]() {
    if (!name.empty() && name.back() != '-') {
      starts.push_back(name.size());
      name += '-';
    }
  };
  for (size_t i = 0; i < size;) {
    unsigned char c = p[i];
    bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_';
    if (kept) {
      if (c == '-') {
        dash();
      } else {
        starts.push_back(name.size());
        name += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    size_t length = c >= 0x80 ? utf8Length(p + i, size - i) : 0;
    if (length > 0) {
      starts.push_back(name.size());
      name.append(reinterpret_cast<const char*>(p + i), length);
      i += length;
      continue;
    }
    // A refused byte moves on by one only, so the next byte is tried as the start of a character.
    dash();
    ++i;
  }
  while (!name.empty() && name.back() == '-') {
    name.pop_back();
    starts.pop_back();
  }
  if (name.empty()) return "_";
  if (name.size() > kLongestName) {
    // The longest run of whole characters that fits: a character that begins at the limit
    // ends the one before it there.
    size_t cut = 0;
    // With 22 three-byte characters (66 bytes) the last start within the limit is 63, which leaves
    // 21 whole ones.
    for (size_t start : starts) {
      if (start <= kLongestName) cut = start;
    }
    name.resize(cut);
    while (!name.empty() && name.back() == '-') name.pop_back();
    FieldDigest digest;
    // The digest is of the whole value, so long values that differ only after the cut still get
    // different endings, as a rule.
    digest.add(value);
    std::string hex;
    appendHex(digest.hash, &hex);
    name += '-';
    name += hex.substr(0, 8);
  }
  if (isDeviceName(name)) name += '_';
  return name;
}

std::vector<std::string> safeNames(const std::vector<std::string>& values,
                                   std::vector<std::string>* warnings) {
  std::vector<std::string> names;
  std::unordered_map<std::string, size_t> taken;  // folded name -> the value that has it
  for (size_t i = 0; i < values.size(); ++i) {
    std::string base = safeName(values[i]);
    std::string name = base;
    auto first = taken.find(foldedName(name));
    if (first != taken.end()) {
      warnings->push_back("the values '" + values[first->second] + "' and '" + values[i] +
                          "' make one file name on a case-blind file system, " +
                          names[first->second] + ": the page of '" + values[i] +
                          "' is named otherwise");
      // Tries numbers until the folded name is free: "News", "news", "news-2" become "News",
      // "news-2", "news-2-2".
      for (int n = 2; taken.count(foldedName(name)); ++n) name = base + "-" + std::to_string(n);
    }
    // Every value pushes one name, so this index serves both `values` and `names` in a later
    // warning.
    taken.emplace(foldedName(name), i);
    names.push_back(name);
  }
  return names;
}
