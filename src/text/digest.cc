/*
 * Turns fields and numbers into 64-bit digests, and digests into hex text and back. FieldDigest
 * runs its bytes one at a time through a shared step, numbers as decimal text, while WordDigest
 * mixes whole words. Both carry their state in `hash`, so the order of the adds matters.
 */
#include "text/digest.h"

#include <cstring>

namespace {

const char kHexDigits[] = "0123456789abcdef";

// The decimal digits of `n` into `out` (room for 20); returns how many.
size_t decimal(uint64_t n, char* out) {
  char reversed[20];
  size_t count = 0;
  // Runs at least once, so that zero gives "0" and not an empty text.
  do {
    reversed[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

void step(uint64_t* hash, const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    *hash ^= static_cast<unsigned char>(data[i]);
    *hash *= 1099511628211ull;
  }
}

// The value of each lowercase hex digit; 16 for any other byte.
struct HexValues {
  unsigned char of[256];
  HexValues() {
    for (unsigned char& value : of) value = 16;
    for (unsigned i = 0; i < 16; ++i) {
      of[static_cast<unsigned char>(kHexDigits[i])] = static_cast<unsigned char>(i);
    }
  }
};
const HexValues kHexValues;

}  // namespace

void FieldDigest::add(const char* data, size_t size) {
  char length[21];
  size_t count = decimal(size, length);
  length[count++] = ':';
  step(&hash, length, count);
  step(&hash, data, size);
}

void FieldDigest::addCount(size_t n) {
  char digits[20];
  add(digits, decimal(n, digits));
}

void FieldDigest::addNumber(int64_t n) {
  char digits[21];
  size_t count = 0;
  uint64_t magnitude = static_cast<uint64_t>(n);
  if (n < 0) {
    digits[count++] = '-';
    // Unsigned negation wraps, so even the lowest int64_t gives its magnitude; -5 is hashed as
    // "2:-5".
    magnitude = 0 - magnitude;
  }
  count += decimal(magnitude, digits + count);
  add(digits, count);
}

void WordDigest::add(const char* data, size_t size) {
  add(size);
  for (; size >= 8; data += 8, size -= 8) {
    uint64_t word;
    memcpy(&word, data, 8);
    add(word);
  }
  // Zero bytes pad the 0 to 7 bytes left over; the size added first tells them from real zeros.
  uint64_t last = 0;
  memcpy(&last, data, size);
  add(last);
}

void appendHex(uint64_t digest, std::string* out) {
  char text[16];
  for (size_t i = 0; i < 16; ++i) text[15 - i] = kHexDigits[(digest >> (4 * i)) & 15];
  out->append(text, 16);
}

// Reads 16 bytes without stopping at a NUL, so `text` must hold that many; `digest` is written
// even on false.
bool parseHex(const char* text, uint64_t* digest) {
  uint64_t value = 0;
  unsigned seen = 0;  // 16 or more once any byte is no digit
  for (size_t i = 0; i < 16; ++i) {
    unsigned digit = kHexValues.of[static_cast<unsigned char>(text[i])];
    seen |= digit;
    value = value << 4 | (digit & 15);
  }
  *digest = value;
  return seen < 16;
}
