/*
 * Reads a block of "name: value" lines at the start of a text into a list of entries, and finds
 * where the body after it begins. Lines are taken one by one; each is a closing line, a blank or
 * comment, a list item for the name above, or a new name whose value is read as a quoted scalar, a
 * plain scalar or a bracketed list. Lists are flattened into one string joined by ", ". It accepts
 * a small part of YAML and stops at the first line outside it with a message and that line's
 * position, giving no entries at all.
 */
#include "markdown/front_matter.h"

#include <cstdint>
#include <utility>

const char kFrontMatterHint[] =
    "velmora reads front matter of \"name: value\" lines between two \"---\" lines: a value "
    "plain, 'single-' or \"double-quoted\", or a list as [a, b] or as \"- a\" lines";

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return s.substr(i);
}

std::string_view trimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && isBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

// A line's text, without its line feed and a CR before it.
std::string_view lineAt(std::string_view text, size_t start, size_t* next) {
  // Without a line feed the rest of the text is the line, and `*next` becomes the text's size,
  // which ends the reader's loop.
  size_t end = text.find('\n', start);
  if (end == std::string_view::npos) {
    end = text.size();
    *next = end;
  } else {
    *next = end + 1;
  }
  std::string_view line = text.substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Whether what is left of a line after a value is nothing or a comment.
bool onlyComment(std::string_view rest) {
  rest = trimLeft(rest);
  return rest.empty() || rest[0] == '#';
}

// Does not check `c`: it must be a code point up to 0x10FFFF and no surrogate, which readQuoted
// makes sure of. 0x85 becomes c2 85, 0x2028 becomes e2 80 a8.
void appendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the quoted scalar that begins at s[*i] (its quote) into `out`, leaving *i after the
// closing quote; false with `error` set when it does not close on the line or holds an escape
// that is not one.
bool readQuoted(std::string_view s, size_t* i, std::string* out, std::string* error) {
  const char quote = s[*i];
  size_t p = *i + 1;
  while (p < s.size()) {
    char c = s[p];
    if (c == quote) {
      // Inside single quotes a doubled quote stands for one: 'it''s' reads as it's. A backslash
      // there is an ordinary character.
      if (quote == '\'' && p + 1 < s.size() && s[p + 1] == '\'') {
        out->push_back('\'');
        p += 2;
        continue;
      }
      *i = p + 1;
      return true;
    }
    if (c == '\\' && quote == '"') {
      if (p + 1 >= s.size()) break;  // an escaped line end: the value goes on
      char e = s[p + 1];
      // Steps over the backslash and its letter before the switch, so that the loop for hex digits
      // begins at the first digit.
      p += 2;
      // Stays 0 for the escapes that write their character at once; only x, u and U go on to the
      // hex loop.
      int digits = 0;
      switch (e) {
        case '0':
          out->push_back('\0');
          break;
        case 'a':
          out->push_back('\a');
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 't':
        case '\t':
          out->push_back('\t');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'v':
          out->push_back('\v');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 'e':
          out->push_back('\x1b');
          break;
        case ' ':
          out->push_back(' ');
          break;
        case '"':
          out->push_back('"');
          break;
        case '/':
          out->push_back('/');
          break;
        case '\\':
          out->push_back('\\');
          break;
        case 'N':
          appendUtf8(out, 0x85);
          break;
        case '_':
          appendUtf8(out, 0xA0);
          break;
        case 'L':
          appendUtf8(out, 0x2028);
          break;
        case 'P':
          appendUtf8(out, 0x2029);
          break;
        // The digits name a code point, not a byte: "\xe9" is written as the two bytes c3 a9.
        case 'x':
          digits = 2;
          break;
        case 'u':
          digits = 4;
          break;
        case 'U':
          digits = 8;
          break;
        default:
          *error = std::string("front matter value with the unknown escape \"\\") + e + "\"";
          return false;
      }
      if (digits > 0) {
        uint32_t code = 0;
        for (int k = 0; k < digits; ++k, ++p) {
          int h = p < s.size() ? hexValue(s[p]) : -1;
          if (h < 0) {
            *error = "front matter value with an escape \"\\" + std::string(1, e) +
                     "\" that is not followed by " + std::to_string(digits) + " hex digits";
            return false;
          }
          // Eight hex digits fill 32 bits exactly, so this cannot overflow.
          code = code * 16 + static_cast<uint32_t>(h);
        }
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
          *error = "front matter value with an escape that names no character";
          return false;
        }
        appendUtf8(out, code);
      }
      continue;
    }
    out->push_back(c);
    ++p;
  }
  *error =
      "front matter value whose quotes do not close on its line: a value continued on the next "
      "line is not read";
  return false;
}

// Why a plain scalar that begins with `c` is not one velmora reads; null when it is one.
const char* indicatorError(std::string_view s) {
  char c = s[0];
  bool spaced = s.size() == 1 || isBlank(s[1]);
  switch (c) {
    case '&':
      return "front matter value with an anchor ('&'), which velmora does not read";
    case '*':
      return "front matter value with an alias ('*'), which velmora does not read";
    case '!':
      return "front matter value with a tag ('!'), which velmora does not read";
    case '|':
    case '>':
      return "front matter value written as a block scalar ('|' or '>'), which velmora does not "
             "read";
    case '{':
      return "front matter value that is a nested map ('{'), which velmora does not read";
    case '@':
    case '`':
    case '%':
      return "front matter value beginning with a character that YAML reserves: quote the value";
    case ',':
    case ']':
    case '}':
      return "front matter value beginning with a bracket or a comma: quote the value";
    default:
      break;
  }
  // These marks count only before a blank or the line's end, so "-5" and ":x" are plain text.
  if (spaced && (c == '-' || c == '?' || c == ':')) {
    return c == '-' ? "front matter list item on the name's line: write \"- item\" lines under "
                      "it, or [a, b]"
                    : "front matter line that is not \"name: value\"";
  }
  return nullptr;
}

// Reads a plain scalar: up to a comment, trailing blanks dropped. `flow` (inside [..]) also
// ends it at ',' and ']'. Leaves *i where it ends; false with `error` for a nested map.
bool readPlain(std::string_view s, size_t* i, bool flow, std::string* out, std::string* error) {
  size_t p = *i;
  // `end` stays just after the last character that is not blank, while `p` runs on; the value is
  // cut at `end` and the caller continues at `p`.
  size_t end = p;
  while (p < s.size()) {
    char c = s[p];
    // A '#' begins a comment only after a blank: "C#" is kept whole, "a #b" gives "a".
    if (c == '#' && p > 0 && isBlank(s[p - 1])) break;
    if (flow && (c == ',' || c == ']' || c == '[' || c == '{' || c == '}')) break;
    // A ':' inside a word is text, so "10:20" passes; "a: b" and a ':' at the end are refused.
    if (c == ':' && (p + 1 == s.size() || isBlank(s[p + 1]) || (flow && s[p + 1] == ','))) {
      *error =
          "front matter value holding \": \", which YAML reads as a nested map: quote the value";
      return false;
    }
    ++p;
    if (!isBlank(c)) end = p;
  }
  out->append(s.substr(*i, end - *i));
  *i = p;
  return true;
}

// Reads one scalar (quoted or plain) at s[*i].
bool readScalar(std::string_view s, size_t* i, bool flow, std::string* out, std::string* error) {
  if (s[*i] == '"' || s[*i] == '\'') return readQuoted(s, i, out, error);
  if (const char* why = indicatorError(s.substr(*i))) {
    *error = why;
    return false;
  }
  // A list as the whole value goes to readFlowList instead, so a '[' here is inside another list
  // or after "- ".
  if (s[*i] == '[') {
    *error = "front matter list inside a list, which velmora does not read";
    return false;
  }
  return readPlain(s, i, flow, out, error);
}

// Reads a list written "[a, b]" that begins at s[0].
bool readFlowList(std::string_view s, std::string* out, std::string* error) {
  size_t i = 1;
  bool first = true;
  while (true) {
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i >= s.size() || s[i] == '#') {
      *error =
          "front matter list whose ']' is not on its line: a value continued on the next line "
          "is not read";
      return false;
    }
    // Tested at the head of the loop, so a comma before the bracket is allowed: "[a, b,]" has two
    // items. "[a,,b]" is refused below.
    if (s[i] == ']') {
      ++i;
      break;
    }
    std::string item;
    if (s[i] == ',') {
      *error = "front matter list with an empty item";
      return false;
    }
    if (!readScalar(s, &i, true, &item, error)) return false;
    // Goes by a flag and not by whether `out` is empty, so that an empty quoted first item still
    // gets its separator: ["", b] gives ", b".
    if (!first) out->append(", ");
    out->append(item);
    first = false;
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i < s.size() && s[i] == ',') {
      ++i;
    } else if (i < s.size() && s[i] == ']') {
      // Leaves the bracket for the head of the loop, the one place that ends the list.
      continue;
    } else if (i < s.size() && (s[i] == '[' || s[i] == '{')) {
      *error = "front matter list inside a list, which velmora does not read";
      return false;
    } else if (i < s.size() && s[i] != '#') {
      *error = "front matter list item followed by text that is not ',' or ']'";
      return false;
    }
  }
  if (!onlyComment(s.substr(i))) {
    *error = "front matter value followed by more text after its ']'";
    return false;
  }
  return true;
}

// Reads a whole value: what follows "name:" on its line, leading blanks dropped.
bool readValue(std::string_view s, std::string* out, std::string* error) {
  if (s[0] == '[') return readFlowList(s, out, error);
  size_t i = 0;
  if (!readScalar(s, &i, false, out, error)) return false;
  // Outside a list a plain scalar stops only at a comment or the line's end, so text left over
  // here can only follow a closing quote.
  if (!onlyComment(s.substr(i))) {
    *error = "front matter value followed by more text after its closing quote";
    return false;
  }
  return true;
}

// The blank or line end after '-' is what makes an item: "-5" and "---" are none.
bool isListItem(std::string_view rest) {
  return !rest.empty() && rest[0] == '-' && (rest.size() == 1 || isBlank(rest[1]));
}

// Holds the result while it is built, so that every failure leaves it in the same state.
struct Reader {
  FrontMatter result;

  // `line` is the byte offset where the line begins, not a line number. Entries read so far are
  // dropped and the body start reset, while `present` stays as the caller set it. The result is
  // moved out, so the reader must not be used afterwards.
  FrontMatter fail(size_t line, std::string message) {
    result.error = std::move(message);
    result.errorLine = line;
    result.entries.clear();
    result.bodyStart = 0;
    return std::move(result);
  }
};

}  // namespace

FrontMatter readFrontMatter(std::string_view text) {
  Reader reader;
  FrontMatter& result = reader.result;
  // Skips a UTF-8 byte order mark. Offsets in the result still count from the start of `text`, the
  // mark included.
  size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  size_t next = 0;
  // Blanks after the marks are ignored, blanks before them are not: " ---" opens nothing.
  std::string_view first = trimRight(lineAt(text, start, &next));
  if (first == "+++") {
    result.present = true;
    return reader.fail(start,
                       "front matter between \"+++\" lines, which velmora does not read: write it "
                       "between \"---\" lines");
  }
  // A text that does not open with the marks simply has no front matter, which is no error.
  if (first != "---") return result;
  result.present = true;

  // The entry whose value may still be given as "- item" lines, and how many items it has.
  bool listOpen = false;
  size_t items = 0;
  std::string error;
  while (next < text.size()) {
    size_t at = next;
    std::string_view line = lineAt(text, at, &next);
    std::string_view body = trimRight(line);
    // `body` keeps its leading blanks, so an indented "---" does not close the block; it ends up
    // as an error below.
    if (body == "---") {
      result.bodyStart = next;
      return std::move(result);
    }
    std::string_view rest = trimLeft(body);
    // Skipped without touching `listOpen`, so blank and comment lines may stand between the items
    // of a list.
    if (rest.empty() || rest[0] == '#') continue;
    bool indented = rest.size() != body.size();
    // Comes before the test for indentation, because items may be written with or without it.
    if (isListItem(rest)) {
      if (!listOpen) {
        return reader.fail(at, result.entries.empty()
                                   ? "front matter list item without a name line above it"
                                   : "front matter list item under a name that has a value");
      }
      std::string_view itemText = trimLeft(rest.substr(1));
      std::string item;
      // A bare "-" is an empty item and still counts: "a", nothing and "c" give "a, , c".
      if (!itemText.empty() && itemText[0] != '#') {
        if (isListItem(itemText)) {
          return reader.fail(at, "front matter list inside a list, which velmora does not read");
        }
        size_t i = 0;
        if (!readScalar(itemText, &i, false, &item, &error)) return reader.fail(at, error);
        if (!onlyComment(itemText.substr(i))) {
          return reader.fail(at,
                             "front matter value followed by more text after its closing quote");
        }
      }
      // An open list means that a name line has pushed its entry, so back() has one to return.
      std::string& value = result.entries.back().value;
      // Counts items and does not look at the value, so that an empty first item is still followed
      // by a separator.
      if (items++ > 0) value.append(", ");
      value.append(item);
      continue;
    }
    if (indented) {
      // Only chooses the message: an indented line that is no list item fails either way.
      bool looksLikeName = rest.find(": ") != std::string_view::npos || rest.back() == ':';
      return reader.fail(
          at, listOpen && looksLikeName
                  ? "front matter holds a nested map, which velmora does not read"
                  : "front matter value continued on the next line, which velmora does not read");
    }
    // Any line that begins a new name closes the list above it, so a later item cannot attach to
    // the wrong entry.
    listOpen = false;
    if (rest == "...") {
      return reader.fail(at, "front matter ends with \"...\": velmora ends it at a \"---\" line");
    }
    // The name runs to the first ':' that a blank or the line's end follows.
    size_t colon = 0;
    // In "a:b: c" the first ':' has no blank after it, so the name is "a:b", which the next check
    // refuses for its ':'.
    while (colon < rest.size() &&
           !(rest[colon] == ':' && (colon + 1 == rest.size() || isBlank(rest[colon + 1])))) {
      ++colon;
    }
    if (colon == rest.size()) {
      return reader.fail(at, "front matter line that is not \"name: value\"");
    }
    std::string_view name = rest.substr(0, colon);
    if (name.find_first_of(" \t:]") != std::string_view::npos) {
      return reader.fail(at,
                         "front matter name holding a blank, ':' or ']', which no meta-tag "
                         "name holds");
    }
    // The empty test must come first, since name[0] is read after it. The marks count only as the
    // first character: "a*b" passes, "*ab" does not.
    if (name.empty() ||
        std::string_view("\"'&*!|>%@`{[?,").find(name[0]) != std::string_view::npos) {
      return reader.fail(at,
                         "front matter name that is not plain text: write it unquoted, "
                         "without YAML's marks");
    }
    FrontMatterEntry entry;
    entry.name.assign(name);
    entry.line = at;
    std::string_view valueText = trimLeft(rest.substr(colon + 1));
    // "tags:" and "tags: # note" both leave the value empty and open a list; if no items follow,
    // the entry keeps its empty value.
    if (valueText.empty() || valueText[0] == '#') {
      listOpen = true;
      items = 0;
    } else if (!readValue(valueText, &entry.value, &error)) {
      return reader.fail(at, error);
    }
    // Pushed before its items are read, since they are appended to the last entry. A repeated name
    // makes a second entry.
    result.entries.push_back(std::move(entry));
  }
  // The text ran out first. The error points to the opening line, as no later line is at fault.
  return reader.fail(start, "front matter that never closes: no \"---\" line ends it");
}
