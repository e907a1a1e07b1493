#include "html/tokenizer.h"

#include <cstring>

namespace {

// The blanks between a tag's parts (a CR is one: the browser reads it as a line feed).
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const size_t npos = std::string::npos;

// The elements whose text holds no markup, and how it ends.
enum class TextKind { None, Raw, Script, Plain };

struct TextElement {
  const char* name;
  TextKind kind;
};

// Markup-less text for elements read by HTML's rules. A noscript element's content is read as
// markup, as a browser without scripts reads it, since its links are those such a visitor
// follows.
const TextElement kTextElements[] = {
    {"title", TextKind::Raw},    {"textarea", TextKind::Raw},  {"style", TextKind::Raw},
    {"xmp", TextKind::Raw},      {"iframe", TextKind::Raw},    {"noembed", TextKind::Raw},
    {"noframes", TextKind::Raw}, {"script", TextKind::Script}, {"plaintext", TextKind::Plain},
};

}  // namespace

bool HtmlTokenizer::nameIs(HtmlSpan span, const char* name) const {
  size_t length = strlen(name);
  if (span.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (lower(text_[span.begin + i]) != name[i]) return false;
  }
  return true;
}

std::string HtmlTokenizer::lowerCase(HtmlSpan span) const {
  std::string name(text_ + span.begin, span.size());
  for (char& c : name) c = lower(c);
  return name;
}

// Where the text goes on after the "<!" at `open`: a comment ends at "-->" or "--!>" ("<!-->"
// and "<!--->" are whole ones), a CDATA section (in SVG or MathML) at "]]>", and a declaration
// or anything else at the next '>'. Unclosed, each runs to the end of the text.
size_t HtmlTokenizer::afterMarkupDeclaration(size_t open) const {
  size_t p = open + 2;
  if (size_ - p >= 2 && text_[p] == '-' && text_[p + 1] == '-') {
    p += 2;
    if (p < size_ && text_[p] == '>') return p + 1;
    if (size_ - p >= 2 && text_[p] == '-' && text_[p + 1] == '>') return p + 2;
    for (;;) {
      const void* dash = memchr(text_ + p, '-', size_ - p);
      if (!dash) return size_;
      p = static_cast<size_t>(static_cast<const char*>(dash) - text_);
      if (size_ - p >= 3 && text_[p + 1] == '-') {
        if (text_[p + 2] == '>') return p + 3;
        if (size_ - p >= 4 && text_[p + 2] == '!' && text_[p + 3] == '>') return p + 4;
      }
      ++p;
    }
  }
  if (foreign_.active() && size_ - p >= 7 && memcmp(text_ + p, "[CDATA[", 7) == 0) {
    for (p += 7; p < size_; ++p) {
      const void* bracket = memchr(text_ + p, ']', size_ - p);
      if (!bracket) return size_;
      p = static_cast<size_t>(static_cast<const char*>(bracket) - text_);
      if (size_ - p >= 3 && text_[p + 1] == ']' && text_[p + 2] == '>') return p + 3;
    }
    return size_;
  }
  const void* close = memchr(text_ + p, '>', size_ - p);
  return close ? static_cast<size_t>(static_cast<const char*>(close) - text_) + 1 : size_;
}

// Reads the tag whose '<' is at `open`, its name beginning after the '<' (after "</" when
// `closing`), into `tag`; false when the text ends inside it.
bool HtmlTokenizer::readTag(size_t open, bool closing, HtmlTag* tag) {
  tag->begin = open;
  tag->closing = closing;
  tag->selfClosing = false;
  tag->foreign = false;
  tag->attributes.clear();
  tag->holdsText = false;
  tag->text = HtmlSpan{};
  size_t p = open + (closing ? 2 : 1);
  tag->name.begin = p;
  while (p < size_ && !isBlank(text_[p]) && text_[p] != '/' && text_[p] != '>') ++p;
  tag->name.end = p;
  for (;;) {
    // Before an attribute's name: a '/' right before the '>' makes the tag self-closing;
    // elsewhere it is passed over.
    while (p < size_ && isBlank(text_[p])) ++p;
    if (p == size_) return false;
    if (text_[p] == '/') {
      if (++p == size_) return false;
      if (text_[p] == '>') {
        tag->selfClosing = true;
        tag->end = p + 1;
        return true;
      }
      continue;
    }
    if (text_[p] == '>') {
      tag->end = p + 1;
      return true;
    }
    // The name: its first byte may be any, even '='.
    HtmlAttribute attribute;
    attribute.name.begin = p++;
    while (p < size_ && !isBlank(text_[p]) && text_[p] != '/' && text_[p] != '>' &&
           text_[p] != '=') {
      ++p;
    }
    attribute.name.end = p;
    while (p < size_ && isBlank(text_[p])) ++p;
    if (p == size_) return false;
    if (text_[p] == '=') {
      ++p;
      while (p < size_ && isBlank(text_[p])) ++p;
      if (p == size_) return false;
      char quote = text_[p];
      if (quote == '"' || quote == '\'') {
        const void* close = memchr(text_ + p + 1, quote, size_ - p - 1);
        if (!close) return false;
        attribute.value.begin = p + 1;
        p = static_cast<size_t>(static_cast<const char*>(close) - text_);
        attribute.value.end = p++;
      } else {
        // Unquoted: up to a blank or the '>'; quotes and '=' in it are its own bytes.
        attribute.value.begin = p;
        while (p < size_ && !isBlank(text_[p]) && text_[p] != '>') ++p;
        attribute.value.end = p;
      }
    } else {
      attribute.value = HtmlSpan{p, p};
    }
    tag->attributes.push_back(attribute);
  }
}

// The '<' of the end tag "</NAME" that ends the text of the element `name`, begun at `from`:
// the name in any letter case, then a blank, a '/' or a '>'; npos when the text ends first.
size_t HtmlTokenizer::endOfRawText(size_t from, HtmlSpan name) const {
  size_t length = name.size();
  for (size_t p = from; p < size_;) {
    const void* open = memchr(text_ + p, '<', size_ - p);
    if (!open) return npos;
    p = static_cast<size_t>(static_cast<const char*>(open) - text_);
    if (size_ - p > length + 2 && text_[p + 1] == '/') {
      bool same = true;
      for (size_t i = 0; i < length && same; ++i) {
        same = lower(text_[p + 2 + i]) == lower(text_[name.begin + i]);
      }
      char after = text_[p + 2 + length];
      if (same && (isBlank(after) || after == '/' || after == '>')) return p;
    }
    ++p;
  }
  return npos;
}

// The '<' of the "</script" that ends a script's text begun at `from`, read as a browser
// reads it: inside "<!--" an end tag still ends it, but a "<script" there begins text that
// only a "</script" and then "-->" leave; npos when the text ends first.
size_t HtmlTokenizer::endOfScript(size_t from) const {
  enum State { Data, Escaped, EscapedDash, EscapedDashDash, Double, DoubleDash, DoubleDashDash };
  // True when "script" in any letter case stands at `at`, and a blank, '/' or '>' after it.
  auto scriptAt = [&](size_t at) {
    if (at >= size_ || size_ - at <= 6) return false;
    static const char kScript[] = "script";
    for (size_t i = 0; i < 6; ++i) {
      if (lower(text_[at + i]) != kScript[i]) return false;
    }
    char after = text_[at + 6];
    return isBlank(after) || after == '/' || after == '>';
  };
  auto endTagAt = [&](size_t at) {
    return size_ - at > 1 && text_[at + 1] == '/' && scriptAt(at + 2);
  };
  State state = Data;
  size_t p = from;
  while (p < size_) {
    if (state == Data) {
      const void* open = memchr(text_ + p, '<', size_ - p);
      if (!open) return npos;
      p = static_cast<size_t>(static_cast<const char*>(open) - text_);
      if (endTagAt(p)) return p;
      if (size_ - p >= 4 && memcmp(text_ + p, "<!--", 4) == 0) {
        state = EscapedDashDash;  // so "<!-->" escapes nothing
        p += 4;
      } else {
        ++p;
      }
      continue;
    }
    char c = text_[p];
    bool doubled = state >= Double;
    if (c == '-') {
      if (state == Escaped || state == Double) {
        state = doubled ? DoubleDash : EscapedDash;
      } else {
        state = doubled ? DoubleDashDash : EscapedDashDash;
      }
      ++p;
    } else if (c == '>' && (state == EscapedDashDash || state == DoubleDashDash)) {
      state = Data;
      ++p;
    } else if (c == '<' && !doubled && endTagAt(p)) {
      return p;
    } else if (c == '<' && !doubled && scriptAt(p + 1)) {
      state = Double;
      p += 8;  // "<script" and the byte after it
    } else if (c == '<' && doubled && endTagAt(p)) {
      state = Escaped;
      p += 9;  // "</script" and the byte after it
    } else {
      state = doubled ? Double : Escaped;
      ++p;
    }
  }
  return npos;
}

// After a start tag read by HTML's rules: an element whose text holds no markup takes the text
// up to its end tag, which the next call reads.
void HtmlTokenizer::enterText(HtmlTag* tag) {
  for (const TextElement& element : kTextElements) {
    if (!nameIs(tag->name, element.name)) continue;
    size_t end = npos;
    if (element.kind == TextKind::Raw) end = endOfRawText(tag->end, tag->name);
    if (element.kind == TextKind::Script) end = endOfScript(tag->end);
    if (end == npos) end = size_;
    tag->holdsText = true;
    tag->text = HtmlSpan{tag->end, end};
    pos_ = end;
    return;
  }
}

bool HtmlTokenizer::next(HtmlTag* tag) {
  while (pos_ < size_) {
    const void* found = memchr(text_ + pos_, '<', size_ - pos_);
    if (!found) break;
    size_t open = static_cast<size_t>(static_cast<const char*>(found) - text_);
    if (size_ - open < 2) break;  // a '<' at the end is text
    char c = text_[open + 1];
    bool closing = false;
    if (c == '!') {
      pos_ = afterMarkupDeclaration(open);
      continue;
    }
    if (c == '?') {
      // An XML processing instruction is a comment up to the next '>'.
      const void* close = memchr(text_ + open + 2, '>', size_ - open - 2);
      pos_ = close ? static_cast<size_t>(static_cast<const char*>(close) - text_) + 1 : size_;
      continue;
    }
    if (c == '/') {
      if (size_ - open < 3) break;  // "</" at the end is text
      char first = text_[open + 2];
      if (first == '>') {
        pos_ = open + 3;  // "</>" is dropped
        continue;
      }
      if (!isLetter(first)) {
        // "</" and a byte that begins no name: a comment up to the next '>'.
        const void* close = memchr(text_ + open + 2, '>', size_ - open - 2);
        pos_ = close ? static_cast<size_t>(static_cast<const char*>(close) - text_) + 1 : size_;
        continue;
      }
      closing = true;
    } else if (!isLetter(c)) {
      pos_ = open + 1;  // a lone '<' is text
      continue;
    }
    if (!readTag(open, closing, tag)) {
      endInsideTag_ = open;
      pos_ = size_;
      return false;
    }
    pos_ = tag->end;
    if (closing) {
      if (foreign_.active()) foreign_.end(lowerCase(tag->name));
      return true;
    }
    if (foreign_.active() || nameIs(tag->name, "svg") || nameIs(tag->name, "math")) {
      ForeignContent::StartTag start;
      start.name = lowerCase(tag->name);
      start.selfClosing = tag->selfClosing;
      for (const HtmlAttribute& attribute : tag->attributes) {
        if (nameIs(attribute.name, "encoding")) {
          std::string value = lowerCase(attribute.value);
          start.htmlAnnotation = value == "text/html" || value == "application/xhtml+xml";
        }
        start.fontAttributes = start.fontAttributes || nameIs(attribute.name, "color") ||
                               nameIs(attribute.name, "face") || nameIs(attribute.name, "size");
      }
      tag->foreign = foreign_.start(start);
    }
    if (!tag->foreign) enterText(tag);
    return true;
  }
  pos_ = size_;
  return false;
}
