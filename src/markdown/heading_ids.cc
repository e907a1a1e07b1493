/*
 * Turns heading text into link ids in two steps: a conversion that depends on the text alone, then
 * a numbering that depends on the ids already given, so one object must see a file's headings in
 * order.
 */
#include "markdown/heading_ids.h"

#include <cmark-gfm.h>
#include <cmark-gfm/utf8.h>

#include <cstdint>

namespace {

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string headingIdBase(std::string_view text) {
  while (!text.empty() && isAsciiBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiBlank(text.back())) text.remove_suffix(1);
  std::string id;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') {
        id.push_back(static_cast<char>(c - 'A' + 'a'));
      } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
        id.push_back(static_cast<char>(c));
      } else if (isAsciiBlank(static_cast<char>(c))) {
        // Runs of blanks are not collapsed, and dropped punctuation leaves no mark: "C & D"
        // becomes "c--d".
        id.push_back('-');
      }
      ++i;
      continue;
    }
    int32_t code = 0;
    int length = cmark_utf8proc_iterate(reinterpret_cast<const uint8_t*>(text.data() + i),
                                        static_cast<bufsize_t>(text.size() - i), &code);
    if (length <= 0) {  // not UTF-8: kept byte by byte, as the library shows it
      id.push_back(text[i++]);
      continue;
    }
    size_t size = static_cast<size_t>(length);
    if (cmark_utf8proc_is_space(code)) {
      id.push_back('-');
    } else if (!cmark_utf8proc_is_punctuation(code)) {
      id.append(text.substr(i, size));
    }
    i += size;
  }
  if (id.empty()) id = "section";
  return id;
}

std::string HeadingIds::next(std::string_view text) {
  std::string base = headingIdBase(text);
  if (given_.insert(base).second) return base;
  // The reference updates the stored number, so a heading repeated many times does not try its
  // suffixes from 1 again.
  size_t& number = nextNumber_[base];
  if (number == 0) number = 1;
  while (true) {
    // A suffixed id may already be taken by another heading's own text: after "A-1" and "A", a
    // second "A" finds "a-1" given and gets "a-2".
    std::string id = base + "-" + std::to_string(number++);
    if (given_.insert(id).second) return id;
  }
}
