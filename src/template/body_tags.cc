#include "template/body_tags.h"

#include <cstring>

#include "html/tokenizer.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A body or html tag that the scan met, by its offsets in the text.
struct Tag {
  bool set = false;
  size_t begin = 0;  ///< its '<'
  size_t end = 0;    ///< the byte after its '>'
};

// The body tag (opening or closing) that a scan of the `size` bytes at `text` meets from
// `from` on: the first one, unless that one is written exactly `upper` ("<BODY>") and a later
// one exactly `lower` ("<body>"), which then counts. False when there is none; then, when
// given, `htmlEnd` holds the first closing html tag met (if any) and `endInsideTag` the offset
// of the tag the text ends inside (or npos).
bool findBodyTag(const char* text, size_t size, size_t from, bool closing, const char* lower,
                 const char* upper, Tag* found, Tag* htmlEnd, size_t* endInsideTag) {
  HtmlTokenizer scan(text + from, size - from);
  HtmlTag tag;
  auto isWritten = [&](const char* exact) {
    size_t length = strlen(exact);
    return tag.end - tag.begin == length && memcmp(text + from + tag.begin, exact, length) == 0;
  };
  bool haveFirst = false;
  while (scan.next(&tag)) {
    if (tag.closing != closing) continue;
    if (scan.nameIs(tag.name, "body")) {
      if (!haveFirst) {
        *found = Tag{true, from + tag.begin, from + tag.end};
        haveFirst = true;
        if (!isWritten(upper)) return true;
      } else if (isWritten(lower)) {
        *found = Tag{true, from + tag.begin, from + tag.end};
        return true;
      }
    } else if (htmlEnd && !htmlEnd->set && scan.nameIs(tag.name, "html")) {
      *htmlEnd = Tag{true, from + tag.begin, from + tag.end};
    }
  }
  if (endInsideTag) {
    size_t inside = scan.endInsideTag();
    *endInsideTag = inside == std::string::npos ? inside : from + inside;
  }
  return haveFirst;
}

}  // namespace

const char* wideEncodingOf(const char* text, size_t size) {
  auto startsWith = [&](const char* mark, size_t length) {
    return size >= length && memcmp(text, mark, length) == 0;
  };
  if (startsWith("\xff\xfe\0\0", 4)) return "UTF-32, little-endian";
  if (startsWith("\0\0\xfe\xff", 4)) return "UTF-32, big-endian";
  if (startsWith("\xff\xfe", 2)) return "UTF-16, little-endian";
  if (startsWith("\xfe\xff", 2)) return "UTF-16, big-endian";
  return nullptr;
}

BodyCut findBody(const char* text, size_t size) {
  BodyCut cut;
  cut.encoding = wideEncodingOf(text, size);
  if (cut.encoding) return cut;
  // The text seen ends at its first NUL byte.
  if (const void* nul = memchr(text, '\0', size)) {
    size = static_cast<size_t>(static_cast<const char*>(nul) - text);
  }
  Tag open;
  if (!findBodyTag(text, size, 0, false, "<body>", "<BODY>", &open, nullptr, nullptr)) return cut;
  cut.start = text + open.end;
  Tag close, htmlEnd;
  size_t endInsideTag = std::string::npos;
  if (findBodyTag(text, size, open.end, true, "</body>", "</BODY>", &close, &htmlEnd,
                  &endInsideTag)) {
    cut.end = text + close.begin;
  } else if (htmlEnd.set) {
    cut.end = text + htmlEnd.begin;
    while (cut.end > cut.start && isSpace(cut.end[-1])) --cut.end;
  } else {
    cut.end = text + (endInsideTag != std::string::npos ? endInsideTag : size);
  }
  return cut;
}

bool findHeadTitle(const char* text, size_t size, const char** begin, const char** end) {
  if (wideEncodingOf(text, size)) return false;
  if (const void* nul = memchr(text, '\0', size)) {
    size = static_cast<size_t>(static_cast<const char*>(nul) - text);
  }
  HtmlTokenizer scan(text, size);
  HtmlTag tag;
  while (scan.next(&tag)) {
    if (scan.nameIs(tag.name, "body")) return false;
    if (tag.closing || tag.foreign || !tag.holdsText || !scan.nameIs(tag.name, "title")) continue;
    const char* first = text + tag.text.begin;
    const char* last = text + tag.text.end;
    while (first < last && isSpace(*first)) ++first;
    while (last > first && isSpace(last[-1])) --last;
    *begin = first;
    *end = last;
    return true;
  }
  return false;
}
