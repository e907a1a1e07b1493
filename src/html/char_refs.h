// An attribute's value as a browser holds it: character references decoded (named ones from
// the whole table of HTML, decimal and hexadecimal ones), a NUL byte as U+FFFD and line ends as
// line feeds, with marks that lead each decoded byte back to the raw bytes it came from; and the
// hexadecimal digits and UTF-8 bytes of code points, which CSS escapes and addresses share.
#ifndef VELMORA_HTML_CHAR_REFS_H_
#define VELMORA_HTML_CHAR_REFS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// From decoded byte `decoded` on, the bytes come one for one from raw byte `raw` on, up to
/// the next mark.
struct SourceMark {
  size_t decoded = 0;
  size_t raw = 0;
};

/// Decodes the `size` raw bytes of an attribute value at `raw` into `value`. A named reference
/// without its ';' that is followed by '=' or a letter or digit stays as written, as it does in
/// an attribute. `marks`, when given, is set to a mark after every replacement (none when
/// nothing was replaced).
void decodeAttributeValue(const char* raw, size_t size, std::string* value,
                          std::vector<SourceMark>* marks);

/// The raw offset that decoded offset `decoded` comes from, by `marks`.
size_t rawOffset(size_t decoded, const std::vector<SourceMark>& marks);

/// The value of hexadecimal digit `c` (either letter case); -1 for any other byte.
int hexDigitValue(char c);

/// Appends code point `code` (at most 0x10FFFF) as UTF-8.
void appendUtf8(uint32_t code, std::string* out);

#endif  // VELMORA_HTML_CHAR_REFS_H_
