// The tags of an HTML text, met in order as a browser's tokenizer meets them: comments,
// declarations, CDATA sections and the text of the elements that hold no markup (script,
// style, title, textarea, ...) are passed over, and every tag comes with where it lies, its
// name and its attributes' raw names and values. Character references in a value are left to
// char_refs.h.
#ifndef VELMORA_HTML_TOKENIZER_H_
#define VELMORA_HTML_TOKENIZER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "html/foreign_content.h"

/// Bytes [begin, end) of the text.
struct HtmlSpan {
  size_t begin = 0;
  size_t end = 0;
  size_t size() const { return end - begin; }
};

/// One attribute as written: a repeated name is kept too (the first one is the one that counts).
struct HtmlAttribute {
  HtmlSpan name;   ///< in its letter case as written
  HtmlSpan value;  ///< without its quotes; empty when the attribute has no value
};

struct HtmlTag {
  size_t begin = 0;  ///< its '<'
  size_t end = 0;    ///< the byte after its '>'
  bool closing = false;
  bool selfClosing = false;  ///< written with "/>"
  bool foreign = false;      ///< a start tag of an SVG or MathML element
  HtmlSpan name;
  std::vector<HtmlAttribute> attributes;
  /// The text of an element whose text holds no markup (script, style, title, textarea, xmp,
  /// iframe, noembed, noframes, plaintext): from `end` up to its end tag's '<', or to the end of
  /// the text when none closes it.
  bool holdsText = false;
  HtmlSpan text;
};

class HtmlTokenizer {
 public:
  /// Reads the `size` bytes at `text`.
  HtmlTokenizer(const char* text, size_t size) : text_(text), size_(size) {}

  /// The next tag into `tag`; false when the text ends first.
  bool next(HtmlTag* tag);

  /// Once next() has returned false: the '<' of the tag that the text ends inside (a tag cut
  /// short is no tag), or npos.
  size_t endInsideTag() const { return endInsideTag_; }

  /// True when the bytes of `span` are the lower-case `name` in any letter case.
  bool nameIs(HtmlSpan span, const char* name) const;

  /// The bytes of `span` with ASCII letters in lower case.
  std::string lowerCase(HtmlSpan span) const;

 private:
  bool readTag(size_t open, bool closing, HtmlTag* tag);
  void enterText(HtmlTag* tag);
  size_t afterMarkupDeclaration(size_t open) const;
  size_t endOfRawText(size_t from, HtmlSpan name) const;
  size_t endOfScript(size_t from) const;

  const char* text_;
  size_t size_;
  size_t pos_ = 0;
  size_t endInsideTag_ = std::string::npos;
  ForeignContent foreign_;
};

#endif  // VELMORA_HTML_TOKENIZER_H_
