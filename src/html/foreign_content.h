// Whether the tags met so far leave a text inside SVG or MathML, where a browser's tokenizer
// reads CDATA sections and its tree builder never makes "title", "style" or "script" hold
// plain text: the open SVG and MathML elements, kept as a browser's tree builder keeps them,
// with their HTML integration points (foreignObject, desc, title, mi, ...).
#ifndef VELMORA_HTML_FOREIGN_CONTENT_H_
#define VELMORA_HTML_FOREIGN_CONTENT_H_

#include <string>
#include <vector>

class ForeignContent {
 public:
  /// What a start tag carries that can change where it goes.
  struct StartTag {
    std::string name;             ///< in lower case
    bool selfClosing = false;     ///< "/>"
    bool htmlAnnotation = false;  ///< an encoding of "text/html" or "application/xhtml+xml"
    bool fontAttributes = false;  ///< a "color", "face" or "size" attribute
  };

  /// Takes in a start tag; true when it makes an SVG or MathML element.
  bool start(const StartTag& tag);

  /// Takes in the end tag named `name` (lower case).
  void end(const std::string& name);

  /// True inside an SVG or MathML element.
  bool active() const { return !open_.empty(); }

 private:
  struct Open {
    std::string name;
    bool math = false;
    bool htmlPoint = false;      ///< its content is HTML again
    bool mathTextPoint = false;  ///< mi, mo, mn, ms, mtext
    bool annotation = false;     ///< annotation-xml, which may hold an svg element
  };
  bool startsHtml(const StartTag& tag) const;
  bool opensForeign(const StartTag& tag, bool math);

  std::vector<Open> open_;
};

#endif  // VELMORA_HTML_FOREIGN_CONTENT_H_
