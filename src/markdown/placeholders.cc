#include "markdown/placeholders.h"

#include <unordered_set>

namespace {

// The letters a prefix is made longer with: neither 'v', its first letter, nor 'z', which ends
// every placeholder.
constexpr char kLetters[] = "abcdefghijklmnopqrstuwxy";
constexpr size_t kLetterCount = sizeof kLetters - 1;
constexpr char kStem[] = "vlm";
constexpr size_t kStemSize = sizeof kStem - 1;

bool isAsciiAlnum(unsigned long c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The text with every numeric character reference to an ASCII letter or digit ("&#118;",
// "&#x76;") replaced by that character, which is how the library shows it.
std::string decodeAlnumReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&' && i + 2 < text.size() && text[i + 1] == '#') {
      size_t p = i + 2;
      bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
      if (hex) ++p;
      unsigned long value = 0;
      size_t digits = 0;
      while (p < text.size() && digits < 8) {
        char c = text[p];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) break;
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        ++digits;
        ++p;
      }
      if (digits > 0 && p < text.size() && text[p] == ';' && isAsciiAlnum(value)) {
        out.push_back(static_cast<char>(value));
        i = p + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// Adds to `followers` the `length` bytes after every stem in `text` (fewer at its end).
void collectFollowers(std::string_view text, size_t length,
                      std::unordered_set<std::string_view>* followers) {
  size_t at = text.find(kStem);
  while (at != std::string_view::npos) {
    followers->insert(text.substr(at + kStemSize, length));
    at = text.find(kStem, at + 1);
  }
}

size_t countStems(std::string_view text) {
  size_t n = 0;
  for (size_t at = text.find(kStem); at != std::string_view::npos; at = text.find(kStem, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

std::string choosePlaceholderPrefix(std::string_view text) {
  std::string decoded;
  bool hasReferences = text.find("&#") != std::string_view::npos;
  if (hasReferences) decoded = decodeAlnumReferences(text);
  size_t stems = countStems(text) + (hasReferences ? countStems(decoded) : 0);
  // Enough letters that there are more choices than stems in the text.
  size_t length = 1;
  for (size_t choices = kLetterCount; choices <= stems; choices *= kLetterCount) ++length;
  std::unordered_set<std::string_view> taken;
  collectFollowers(text, length, &taken);
  if (hasReferences) collectFollowers(decoded, length, &taken);
  std::string prefix(kStem);
  prefix.append(length, kLetters[0]);
  // Counts through the choices in order ("vlma", "vlmb", ...) up to the first one not taken.
  for (size_t n = 0;; ++n) {
    size_t rest = n;
    for (size_t k = 0; k < length; ++k) {
      prefix[kStemSize + length - 1 - k] = kLetters[rest % kLetterCount];
      rest /= kLetterCount;
    }
    if (taken.count(std::string_view(prefix).substr(kStemSize)) == 0) return prefix;
  }
}

void appendPlaceholder(std::string* out, const std::string& prefix, PlaceholderKind kind,
                       size_t index) {
  out->append(prefix);
  out->push_back(static_cast<char>(kind));
  out->append(std::to_string(index));
  out->push_back('z');
}

bool readPlaceholder(std::string_view text, const std::string& prefix, FoundPlaceholder* found) {
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  size_t p = prefix.size();
  if (p >= text.size()) return false;
  char kind = text[p++];
  if (kind != 't' && kind != 's' && kind != 'c' && kind != 'h') return false;
  size_t index = 0;
  size_t digits = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9' && digits < 19) {
    index = index * 10 + static_cast<size_t>(text[p] - '0');
    ++p;
    ++digits;
  }
  if (digits == 0 || p >= text.size() || text[p] != 'z') return false;
  found->kind = static_cast<PlaceholderKind>(kind);
  found->index = index;
  found->size = p + 1;
  return true;
}
