// A 64-bit digest of a list of fields (FNV-1a), each field led by its length in decimal and a
// colon, so that no two lists of fields give the same bytes; and digests written and read as 16
// lowercase hex digits.
#ifndef VELMORA_TEXT_DIGEST_H_
#define VELMORA_TEXT_DIGEST_H_

#include <cstddef>
#include <cstdint>
#include <string>

struct FieldDigest {
  uint64_t hash = 14695981039346656037ull;
  /// Adds one field of `size` bytes.
  void add(const char* data, size_t size);
  void add(const std::string& field) { add(field.data(), field.size()); }
  /// Adds a count, as the field of its decimal digits.
  void addCount(size_t n);
  /// Adds a signed number, as the field of its decimal digits (with a '-' when negative).
  void addNumber(int64_t n);
};

/// A 64-bit digest of numbers and byte strings taken eight bytes at a time: cheaper than
/// FieldDigest, for what is digested anew for every page (the statuses of its files). Byte
/// strings carry their lengths, so no two lists give the same words.
struct WordDigest {
  uint64_t hash = 0x9e3779b97f4a7c15ull;
  void add(uint64_t word) {
    hash ^= word;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 31;
  }
  void add(const char* data, size_t size);
};

/// Appends the 16 lowercase hex digits of `digest` to `out`.
void appendHex(uint64_t digest, std::string* out);

/// The value of the 16 lowercase hex digits at `text`; false for anything else.
bool parseHex(const char* text, uint64_t* digest);

#endif  // VELMORA_TEXT_DIGEST_H_
