#include "html/foreign_content.h"

#include <algorithm>

namespace {

bool isOneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The HTML elements whose start tag ends SVG or MathML content that it stands in.
bool breaksOut(const std::string& name) {
  static const char* const kNames[] = {
      "b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
      "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
      "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
      "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
      "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var"};
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](const char* n) { return name == n; });
}

}  // namespace

// A start tag is read by HTML's rules outside foreign content and at an integration point.
bool ForeignContent::startsHtml(const StartTag& tag) const {
  if (open_.empty()) return true;
  const Open& top = open_.back();
  if (top.htmlPoint) return true;
  if (top.mathTextPoint && tag.name != "mglyph" && tag.name != "malignmark") return true;
  return top.annotation && tag.name == "svg";
}

bool ForeignContent::opensForeign(const StartTag& tag, bool math) {
  if (tag.selfClosing) return true;
  Open open;
  open.name = tag.name;
  open.math = math;
  if (math) {
    open.mathTextPoint = isOneOf(tag.name, {"mi", "mo", "mn", "ms", "mtext"});
    open.annotation = tag.name == "annotation-xml";
    open.htmlPoint = open.annotation && tag.htmlAnnotation;
  } else {
    open.htmlPoint = isOneOf(tag.name, {"foreignobject", "desc", "title"});
  }
  open_.push_back(open);
  return true;
}

bool ForeignContent::start(const StartTag& tag) {
  if (!startsHtml(tag)) {
    if (!breaksOut(tag.name) && !(tag.name == "font" && tag.fontAttributes)) {
      return opensForeign(tag, open_.back().math);  // a child in its parent's namespace
    }
    // The tag closes the foreign elements up to the nearest integration point, and is then
    // read as HTML there.
    while (!open_.empty() && !open_.back().htmlPoint && !open_.back().mathTextPoint) {
      open_.pop_back();
    }
  }
  if (tag.name == "svg") return opensForeign(tag, false);
  if (tag.name == "math") return opensForeign(tag, true);
  return false;
}

void ForeignContent::end(const std::string& name) {
  if (open_.empty()) return;
  const Open& top = open_.back();
  if ((name == "br" || name == "p") && !top.htmlPoint && !top.mathTextPoint) {
    while (!open_.empty() && !open_.back().htmlPoint && !open_.back().mathTextPoint) {
      open_.pop_back();
    }
    return;
  }
  for (size_t i = open_.size(); i-- > 0;) {
    if (open_[i].name == name) {
      open_.resize(i);
      return;
    }
  }
}
