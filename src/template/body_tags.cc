#include "template/body_tags.h"

#include <cstring>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the `length` bytes at `text` are the lower-case `word` in any letter case.
bool equalsAnyCase(const char* text, size_t length, const char* word) {
  if (strlen(word) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (lowerCase(text[i]) != word[i]) return false;
  }
  return true;
}

// The elements whose text is no markup: only their own end tag ends them.
const char* const kTextOnlyElements[] = {"script", "style",  "title",   "textarea",
                                         "xmp",    "iframe", "noembed", "noframes"};

// A tag that the scan met.
struct Tag {
  const char* begin = nullptr;  ///< its '<'
  const char* end = nullptr;    ///< the byte after its '>'
  bool closing = false;
  const char* name = nullptr;
  size_t nameLength = 0;

  bool is(const char* lowerName) const { return equalsAnyCase(name, nameLength, lowerName); }
  bool isWritten(const char* exact) const {
    return static_cast<size_t>(end - begin) == strlen(exact) &&
           memcmp(begin, exact, strlen(exact)) == 0;
  }
};

// The byte after the '>' that ends a tag whose attributes begin at `p`, read as HTML reads
// them: a '>' in a quoted value ends nothing, a quote inside an unquoted value quotes nothing.
// Null when the text ends first.
const char* afterAttributes(const char* p) {
  for (;;) {
    while (isSpace(*p) || *p == '/') ++p;
    if (*p == '>') return p + 1;
    if (*p == '\0') return nullptr;
    // An attribute's name: its first byte may be any, even '='.
    ++p;
    while (*p && !isSpace(*p) && *p != '/' && *p != '>' && *p != '=') ++p;
    while (isSpace(*p)) ++p;
    if (*p != '=') continue;
    ++p;
    while (isSpace(*p)) ++p;
    if (*p == '"' || *p == '\'') {
      const char* close = strchr(p + 1, *p);
      if (!close) return nullptr;
      p = close + 1;
    } else {
      while (*p && !isSpace(*p) && *p != '>') ++p;
    }
  }
}

// The '<' of the end tag `</name` (any letter case) that ends the text of the element `name`
// begun before `p`; null when the text ends first.
const char* endOfTextOnly(const char* p, const Tag& element) {
  for (p = strstr(p, "</"); p; p = strstr(p + 2, "</")) {
    const char* after = p + 2 + element.nameLength;
    bool same = true;
    for (size_t i = 0; i < element.nameLength && same; ++i) {
      same = p[2 + i] != '\0' && lowerCase(p[2 + i]) == lowerCase(element.name[i]);
    }
    if (same && (isSpace(*after) || *after == '/' || *after == '>')) return p;
  }
  return nullptr;
}

enum class ScanResult { Tag, End, EndInsideTag };

// The markup of a text, met in order: tags, with comments, declarations and the text of the
// elements that hold no markup passed over.
struct TagScan {
  const char* p;
  const char* endInsideTag = nullptr;  ///< the '<' of the tag that the text ends inside

  // The next tag; End when the text ends first.
  ScanResult next(Tag* tag) {
    if (!p) return ScanResult::End;
    for (p = strchr(p, '<'); p; p = strchr(p, '<')) {
      if (strncmp(p, "<!--", 4) == 0) {
        // "<!-->" and "<!--->" are whole (empty) comments; others end at "-->".
        if (p[4] == '>') {
          p += 5;
        } else if (p[4] == '-' && p[5] == '>') {
          p += 6;
        } else if (const char* close = strstr(p + 4, "-->")) {
          p = close + 3;
        } else {
          return ScanResult::End;
        }
        continue;
      }
      bool closing = p[1] == '/';
      const char* name = closing ? p + 2 : p + 1;
      if (!isLetter(*name)) {
        if (p[1] == '!' || p[1] == '?' || (closing && *name != '>')) {
          // A declaration ("<!DOCTYPE ...>"), an XML processing instruction, or "</" and a
          // byte that begins no name: passed over up to the next '>'.
          const char* close = strchr(p + 1, '>');
          if (!close) return ScanResult::End;
          p = close + 1;
        } else {
          p += closing ? 3 : 1;  // "</>" is dropped; a lone '<' is text
        }
        continue;
      }
      const char* nameEnd = name;
      while (*nameEnd && !isSpace(*nameEnd) && *nameEnd != '/' && *nameEnd != '>') ++nameEnd;
      tag->begin = p;
      tag->closing = closing;
      tag->name = name;
      tag->nameLength = static_cast<size_t>(nameEnd - name);
      tag->end = afterAttributes(nameEnd);
      if (!tag->end) {
        endInsideTag = p;
        p = nullptr;
        return ScanResult::EndInsideTag;
      }
      p = tag->end;
      if (!closing) {
        for (const char* element : kTextOnlyElements) {
          if (!tag->is(element)) continue;
          p = endOfTextOnly(p, *tag);
          if (!p) return ScanResult::Tag;  // what follows is its text, to the end
          break;
        }
      }
      return ScanResult::Tag;
    }
    return ScanResult::End;
  }
};

// The body tag (opening or closing) that the scan meets from `from` on: the first one, unless
// that one is written exactly `upper` ("<BODY>") and a later one exactly `lower` ("<body>"),
// which then counts. False when there is none; then, when given, `htmlEnd` holds the first
// closing html tag met (if any) and `endInsideTag` the tag the text ends inside (or null).
bool findBodyTag(const char* from, bool closing, const char* lower, const char* upper, Tag* found,
                 Tag* htmlEnd, const char** endInsideTag) {
  TagScan scan{from};
  Tag tag;
  bool haveFirst = false;
  ScanResult result;
  while ((result = scan.next(&tag)) == ScanResult::Tag) {
    if (tag.closing != closing) continue;
    if (tag.is("body")) {
      if (!haveFirst) {
        *found = tag;
        haveFirst = true;
        if (!tag.isWritten(upper)) return true;
      } else if (tag.isWritten(lower)) {
        *found = tag;
        return true;
      }
    } else if (htmlEnd && !htmlEnd->begin && tag.is("html")) {
      *htmlEnd = tag;
    }
  }
  if (endInsideTag) {
    *endInsideTag = result == ScanResult::EndInsideTag ? scan.endInsideTag : nullptr;
  }
  return haveFirst;
}

// The name of the wide encoding whose byte-order mark begins `text`; null for none.
const char* wideEncoding(const char* text, size_t size) {
  auto startsWith = [&](const char* mark, size_t length) {
    return size >= length && memcmp(text, mark, length) == 0;
  };
  if (startsWith("\xff\xfe\0\0", 4)) return "UTF-32, little-endian";
  if (startsWith("\0\0\xfe\xff", 4)) return "UTF-32, big-endian";
  if (startsWith("\xff\xfe", 2)) return "UTF-16, little-endian";
  if (startsWith("\xfe\xff", 2)) return "UTF-16, big-endian";
  return nullptr;
}

}  // namespace

BodyCut findBody(const char* text, size_t size) {
  BodyCut cut;
  cut.encoding = wideEncoding(text, size);
  if (cut.encoding) return cut;
  Tag open;
  if (!findBodyTag(text, false, "<body>", "<BODY>", &open, nullptr, nullptr)) return cut;
  cut.start = open.end;
  Tag close, htmlEnd;
  const char* endInsideTag = nullptr;
  if (findBodyTag(cut.start, true, "</body>", "</BODY>", &close, &htmlEnd, &endInsideTag)) {
    cut.end = close.begin;
  } else if (htmlEnd.begin) {
    cut.end = htmlEnd.begin;
    while (cut.end > cut.start && isSpace(cut.end[-1])) --cut.end;
  } else {
    cut.end = endInsideTag ? endInsideTag : cut.start + strlen(cut.start);
  }
  return cut;
}
