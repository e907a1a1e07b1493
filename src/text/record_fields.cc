/*
 * Escaping works byte by byte in both directions: the writer turns a special byte into '%' and two
 * uppercase hex digits, and the reader folds each such triple back into one byte. The view form
 * copies only where it finds a '%'; otherwise its view lasts as long as the field's own bytes.
 */
#include "text/record_fields.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void appendRecordField(std::string_view text, std::string* out) {
  out->push_back('\t');
  for (char c : text) {
    if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
      static const char kHex[] = "0123456789ABCDEF";
      out->push_back('%');
      out->push_back(kHex[static_cast<unsigned char>(c) >> 4]);
      out->push_back(kHex[static_cast<unsigned char>(c) & 15]);
    } else {
      out->push_back(c);
    }
  }
}

bool recordFieldText(std::string_view field, std::string* text) {
  text->clear();
  text->reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      text->push_back(field[i]);
      continue;
    }
    // Lowercase digits count as damage too; on failure `text` keeps what was decoded so far.
    if (i + 2 >= field.size() || hexValue(field[i + 1]) < 0 || hexValue(field[i + 2]) < 0) {
      return false;
    }
    text->push_back(static_cast<char>(hexValue(field[i + 1]) * 16 + hexValue(field[i + 2])));
    i += 2;
  }
  return true;
}

bool recordFieldView(std::string_view field, std::deque<std::string>* decoded,
                     std::string_view* text) {
  if (field.find('%') == std::string_view::npos) {
    *text = field;
    return true;
  }
  std::string plain;
  if (!recordFieldText(field, &plain)) return false;
  // Growing a deque at its end moves no element, so views handed out earlier stay valid.
  decoded->push_back(std::move(plain));
  *text = decoded->back();
  return true;
}
