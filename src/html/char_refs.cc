#include "html/char_refs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

struct Entity {
  const char* name;   ///< without its '&', with its ';' where it has one
  const char* value;  ///< UTF-8
};

// Sorted by bytes, for binary search.
const Entity kEntities[] = {
#include "html/entity_table.inc"
};

const size_t kLongestName = 32;

bool isAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What a numeric reference to `code` stands for: U+FFFD for zero, surrogates and numbers past
// Unicode; the windows-1252 character for the C1 numbers that it gives one.
uint32_t numericCharacter(uint32_t code) {
  static const uint16_t kWindows1252[32] = {
      0x20ac, 0x81,   0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8d,   0x017d, 0x8f,   0x90,   0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
      0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x9d,   0x017e, 0x0178};
  if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0xfffd;
  if (code >= 0x80 && code <= 0x9f) return kWindows1252[code - 0x80];
  return code;
}

// The entity named by the longest prefix of the `size` bytes at `text`; null when none is.
const Entity* longestEntity(const char* text, size_t size, size_t* length) {
  size_t run = 0;
  while (run < size && run < kLongestName && isAlphanumeric(text[run])) ++run;
  if (run < size && run < kLongestName && text[run] == ';') ++run;
  for (size_t n = run; n > 0; --n) {
    std::string_view name(text, n);
    const Entity* found =
        std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                         [](const Entity& e, std::string_view key) { return e.name < key; });
    if (found != std::end(kEntities) && found->name == name) {
      *length = n;
      return found;
    }
  }
  return nullptr;
}

// Reads the reference whose '&' is at `text[at]`, appending what it stands for to `out`;
// the bytes it took (0 when it is no reference and the '&' stands for itself).
size_t readReference(const char* text, size_t size, size_t at, std::string* out) {
  size_t p = at + 1;
  if (p < size && text[p] == '#') {
    ++p;
    bool hex = p < size && (text[p] == 'x' || text[p] == 'X');
    if (hex) ++p;
    size_t digits = p;
    uint32_t code = 0;
    bool tooLarge = false;
    for (; p < size; ++p) {
      int digit =
          hex ? hexDigitValue(text[p]) : (text[p] >= '0' && text[p] <= '9' ? text[p] - '0' : -1);
      if (digit < 0) break;
      code = code * (hex ? 16u : 10u) + static_cast<uint32_t>(digit);
      if (code > 0x10ffff) {
        tooLarge = true;
        code = 0x110000;  // kept past the limit, so it cannot wrap around
      }
    }
    if (p == digits) return 0;  // "&#" or "&#x" without digits is text
    if (p < size && text[p] == ';') ++p;
    appendUtf8(numericCharacter(tooLarge ? 0x110000 : code), out);
    return p - at;
  }
  size_t length = 0;
  const Entity* entity = longestEntity(text + p, size - p, &length);
  if (!entity) return 0;
  // In an attribute, "&copy=1" or "&copyx" keeps its text: it is taken for part of a query.
  if (text[p + length - 1] != ';' && p + length < size &&
      (text[p + length] == '=' || isAlphanumeric(text[p + length]))) {
    return 0;
  }
  out->append(entity->value);
  return 1 + length;
}

}  // namespace

void decodeAttributeValue(const char* raw, size_t size, std::string* value,
                          std::vector<SourceMark>* marks) {
  if (marks) marks->clear();
  size_t plain = 0;
  while (plain < size && raw[plain] != '&' && raw[plain] != '\r' && raw[plain] != '\0') ++plain;
  value->assign(raw, plain);
  for (size_t p = plain; p < size;) {
    char c = raw[p];
    size_t taken = 0;
    if (c == '&') {
      taken = readReference(raw, size, p, value);
      if (taken == 0) {
        value->push_back('&');
        ++p;
        continue;
      }
    } else if (c == '\r') {
      value->push_back('\n');
      taken = p + 1 < size && raw[p + 1] == '\n' ? 2 : 1;
    } else if (c == '\0') {
      value->append("\xef\xbf\xbd");
      taken = 1;
    } else {
      value->push_back(c);
      ++p;
      continue;
    }
    p += taken;
    if (marks) marks->push_back(SourceMark{value->size(), p});
  }
}

size_t rawOffset(size_t decoded, const std::vector<SourceMark>& marks) {
  auto after = std::upper_bound(marks.begin(), marks.end(), decoded,
                                [](size_t d, const SourceMark& m) { return d < m.decoded; });
  if (after == marks.begin()) return decoded;
  const SourceMark& mark = *(after - 1);
  return mark.raw + (decoded - mark.decoded);
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xc0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xe0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out->push_back(static_cast<char>(0xf0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}
