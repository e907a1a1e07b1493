#include "markdown/markdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "markdown/front_matter.h"
#include "markdown/heading_ids.h"
#include "markdown/placeholders.h"

namespace {

// Raw HTML passes through; footnotes; invalid UTF-8 shown as U+FFFD.
constexpr int kOptions = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8;
// The extensions of the common hosted flavour, less its filter of raw HTML tags.
constexpr const char* kExtensions[] = {"table", "strikethrough", "autolink", "tasklist"};

struct ParserFree {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct TextFree {
  void operator()(char* text) const { cmark_get_default_mem_allocator()->free(text); }
};

// The offset of the first byte of `text` that does not begin or continue a UTF-8 character
// (overlong forms, surrogates and values past U+10FFFF count as such); npos for none.
size_t firstInvalidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    unsigned c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (i + length > n) return i;
    if (s[i + 1] < low || s[i + 1] > high) return i;
    for (size_t k = 2; k < length; ++k) {
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return i;
    }
    i += length;
  }
  return std::string::npos;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

struct Render {
  std::string_view text;
  const std::vector<MarkdownTag>& tags;
  std::string prefix;
  std::vector<std::string> headingIds;
  /// The column of the content of each list item and block quote, read before the tree changes.
  std::unordered_map<cmark_node*, int> contentColumns;
  HeadingIds ids;  ///< the ids given so far, over every part of the text
  /// Paragraphs whose lines were moved to paragraphs of their own, out of the tree. The library
  /// keeps the text of a paragraph's inlines in the paragraph (a text node's literal may point
  /// into it), so it is freed only once the tree has been rendered.
  std::vector<std::unique_ptr<cmark_node, NodeFree>> emptied;
};

std::string_view literalOf(cmark_node* node) {
  const char* literal = cmark_node_get_literal(node);
  return literal ? std::string_view(literal) : std::string_view();
}

// Gives the tag placeholders in a code span's or a code block's text the kind that says so.
void markCodePlaceholders(const Render& render, cmark_node* node, PlaceholderKind kind) {
  std::string_view literal = literalOf(node);
  if (literal.find(render.prefix) == std::string_view::npos) return;
  std::string marked(literal);
  FoundPlaceholder found;
  for (size_t at = marked.find(render.prefix); at != std::string::npos;
       at = marked.find(render.prefix, at + 1)) {
    if (readPlaceholder(std::string_view(marked).substr(at), render.prefix, &found) &&
        found.kind == PlaceholderKind::Tag) {
      marked[at + render.prefix.size()] = static_cast<char>(kind);
    }
  }
  cmark_node_set_literal(node, marked.c_str());
}

// The text of a heading as a reader sees it, its tags left out: the text of its text nodes,
// code spans, links and emphasis, without inline HTML, images and footnote references.
std::string headingText(const Render& render, cmark_node* heading) {
  std::string text;
  cmark_iter* iter = cmark_iter_new(heading);
  cmark_node* skipping = nullptr;  // an image whose alternative text is left out
  cmark_event_type event;
  while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (skipping) {
      if (event == CMARK_EVENT_EXIT && node == skipping) skipping = nullptr;
      continue;
    }
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node_type type = cmark_node_get_type(node);
    if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE) {
      text.append(literalOf(node));
    } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
      text.push_back(' ');
    } else if (type == CMARK_NODE_IMAGE) {
      skipping = node;
    }
  }
  cmark_iter_free(iter);
  // Leaves out the tags.
  std::string shown;
  FoundPlaceholder found;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == render.prefix[0] &&
        readPlaceholder(std::string_view(text).substr(i), render.prefix, &found)) {
      i += found.size;
    } else {
      shown.push_back(text[i++]);
    }
  }
  return shown;
}

// Marks where a heading's opening tag is written, so that its id can be put there.
void markHeading(Render& render, HeadingIds& ids, cmark_node* heading) {
  std::string id = ids.next(headingText(render, heading));
  std::string marker;
  appendPlaceholder(&marker, render.prefix, PlaceholderKind::Heading, render.headingIds.size());
  render.headingIds.push_back(std::move(id));
  cmark_node* html = cmark_node_new(CMARK_NODE_HTML_INLINE);
  cmark_node_set_literal(html, marker.c_str());
  cmark_node_prepend_child(heading, html);
}

// One line of a paragraph or a heading: its inline nodes, and the line break after it (null for
// the last line).
struct BlockLine {
  std::vector<cmark_node*> nodes;
  cmark_node* lineBreak = nullptr;
  bool section = false;
};

// Whether a line holds only the placeholders of section tags, and blanks.
bool isSectionLine(const Render& render, const std::vector<cmark_node*>& nodes) {
  bool any = false;
  FoundPlaceholder found;
  for (cmark_node* node : nodes) {
    if (cmark_node_get_type(node) != CMARK_NODE_TEXT) return false;
    std::string_view literal = literalOf(node);
    for (size_t i = 0; i < literal.size();) {
      if (isBlank(literal[i])) {
        ++i;
      } else if (readPlaceholder(literal.substr(i), render.prefix, &found) &&
                 found.kind == PlaceholderKind::Tag && found.index < render.tags.size() &&
                 render.tags[found.index].section) {
        any = true;
        i += found.size;
      } else {
        return false;
      }
    }
  }
  return any;
}

// The lines of a paragraph or a heading, each marked whether it holds only section tags.
std::vector<BlockLine> linesOf(const Render& render, cmark_node* block) {
  std::vector<BlockLine> lines(1);
  for (cmark_node* child = cmark_node_first_child(block); child; child = cmark_node_next(child)) {
    cmark_node_type type = cmark_node_get_type(child);
    if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
      lines.back().lineBreak = child;
      lines.emplace_back();
    } else {
      lines.back().nodes.push_back(child);
    }
  }
  for (BlockLine& line : lines) line.section = isSectionLine(render, line.nodes);
  return lines;
}

// The lines [begin, end) as raw HTML, written as they stand; their nodes and breaks are freed.
cmark_node* takeSectionLines(std::vector<BlockLine>& lines, size_t begin, size_t end) {
  std::string literal;
  for (size_t k = begin; k < end; ++k) {
    for (cmark_node* node : lines[k].nodes) {
      literal.append(literalOf(node));
      cmark_node_free(node);
    }
    literal.push_back('\n');
    if (lines[k].lineBreak) cmark_node_free(lines[k].lineBreak);
  }
  cmark_node* html = cmark_node_new(CMARK_NODE_HTML_BLOCK);
  cmark_node_set_literal(html, literal.c_str());
  return html;
}

// The column (from 1, in bytes) of a line's first tag in the Markdown text.
size_t tagColumn(const Render& render, const BlockLine& line) {
  FoundPlaceholder found;
  std::string_view literal = literalOf(line.nodes.front());
  size_t i = literal.find(render.prefix);
  if (i == std::string_view::npos || !readPlaceholder(literal.substr(i), render.prefix, &found)) {
    return 0;
  }
  size_t begin = render.tags[found.index].begin;
  size_t lineStart = render.text.rfind('\n', begin == 0 ? 0 : begin - 1);
  lineStart = lineStart == std::string_view::npos || begin == 0 ? 0 : lineStart + 1;
  return begin - lineStart + 1;
}

// Where the section lines that end a paragraph go: after the paragraph, or, for lines that only
// continue it lazily (without the marks of the list items and block quotes around it), after
// each such container that the paragraph ends, so that a section tag written after a list or a
// quote stays outside it in the HTML too.
cmark_node* placeAfterParagraph(const Render& render, cmark_node* paragraph, size_t column) {
  cmark_node* after = paragraph;
  while (cmark_node_next(after) == nullptr) {
    cmark_node* parent = cmark_node_parent(after);
    cmark_node_type type = parent ? cmark_node_get_type(parent) : CMARK_NODE_NONE;
    if (type != CMARK_NODE_ITEM && type != CMARK_NODE_BLOCK_QUOTE) break;
    auto content = render.contentColumns.find(parent);
    if (content == render.contentColumns.end() || content->second <= 0 ||
        column >= static_cast<size_t>(content->second)) {
      break;
    }
    if (type == CMARK_NODE_ITEM) {
      // Only after a list's last item is there room outside it.
      if (cmark_node_next(parent) != nullptr) break;
      parent = cmark_node_parent(parent);
    }
    after = parent;
  }
  return after;
}

// Takes the lines of a paragraph that hold only section tags out of it: each run of them is
// written as it stands, as raw HTML, and each run of the other lines is a paragraph of its own.
void liftSectionLines(Render& render, cmark_node* paragraph) {
  std::vector<BlockLine> lines = linesOf(render, paragraph);
  bool any = false;
  for (const BlockLine& line : lines) any = any || line.section;
  if (!any) return;
  cmark_node* lastPart = nullptr;
  cmark_node* trailingHtml = nullptr;  // placed once the paragraph is gone
  size_t trailingColumn = 0;
  for (size_t i = 0; i < lines.size();) {
    size_t j = i;
    while (j < lines.size() && lines[j].section == lines[i].section) ++j;
    if (lines[i].section) {
      bool trailing = j == lines.size() && lastPart;
      size_t column = trailing ? tagColumn(render, lines[i]) : 0;
      cmark_node* html = takeSectionLines(lines, i, j);
      if (trailing) {
        trailingHtml = html;
        trailingColumn = column;
      } else {
        cmark_node_insert_before(paragraph, html);
      }
    } else {
      cmark_node* part = cmark_node_new(CMARK_NODE_PARAGRAPH);
      cmark_node_insert_before(paragraph, part);
      for (size_t k = i; k < j; ++k) {
        for (cmark_node* node : lines[k].nodes) cmark_node_append_child(part, node);
        if (!lines[k].lineBreak) continue;
        if (k + 1 < j) {
          cmark_node_append_child(part, lines[k].lineBreak);
        } else {
          cmark_node_free(lines[k].lineBreak);
        }
      }
      lastPart = part;
    }
    i = j;
  }
  cmark_node_unlink(paragraph);
  render.emptied.emplace_back(paragraph);
  if (trailingHtml) {
    cmark_node_insert_after(placeAfterParagraph(render, lastPart, trailingColumn), trailingHtml);
  }
}

// The same for a heading of several lines (underlined): its first and last lines that hold
// only section tags go before and after it. A heading keeps at least one line.
void liftHeadingSectionLines(const Render& render, cmark_node* heading) {
  std::vector<BlockLine> lines = linesOf(render, heading);
  size_t first = 0, last = lines.size();
  while (first < last && lines[first].section) ++first;
  if (lines.size() < 2 || first == last) return;
  while (last > first && lines[last - 1].section) --last;
  if (first > 0) cmark_node_insert_before(heading, takeSectionLines(lines, 0, first));
  if (last < lines.size()) {
    cmark_node_free(lines[last - 1].lineBreak);
    cmark_node_insert_after(heading, takeSectionLines(lines, last, lines.size()));
  }
}

// Marks code placeholders and headings, and lifts section lines out of paragraphs.
void editTree(Render& render, cmark_node* document, const MarkdownOptions& options) {
  std::vector<cmark_node*> headings, paragraphs;
  cmark_iter* iter = cmark_iter_new(document);
  cmark_event_type event;
  while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node* node = cmark_iter_get_node(iter);
    cmark_node_type type = cmark_node_get_type(node);
    if (type == CMARK_NODE_CODE) {
      markCodePlaceholders(render, node, PlaceholderKind::CodeSpanTag);
    } else if (type == CMARK_NODE_CODE_BLOCK) {
      markCodePlaceholders(render, node, PlaceholderKind::CodeBlockTag);
    } else if (type == CMARK_NODE_HEADING) {
      headings.push_back(node);
    } else if (type == CMARK_NODE_PARAGRAPH) {
      paragraphs.push_back(node);
    } else if ((type == CMARK_NODE_ITEM || type == CMARK_NODE_BLOCK_QUOTE) &&
               cmark_node_first_child(node)) {
      render.contentColumns[node] = cmark_node_get_start_column(cmark_node_first_child(node));
    }
  }
  cmark_iter_free(iter);
  for (cmark_node* heading : headings) liftHeadingSectionLines(render, heading);
  if (options.headingIds) {
    for (cmark_node* heading : headings) markHeading(render, render.ids, heading);
  }
  for (cmark_node* paragraph : paragraphs) liftSectionLines(render, paragraph);
  render.contentColumns.clear();
}

// A tag's text as a code span or block shows it: HTML-escaped as the library escapes code, its
// '@' as "&#64;", and in a code span its line ends as blanks, as the library shows them there.
void appendCodeText(std::string* out, std::string_view tag, bool span) {
  for (size_t i = 0; i < tag.size(); ++i) {
    char c = tag[i];
    switch (c) {
      case '&':
        out->append("&amp;");
        break;
      case '<':
        out->append("&lt;");
        break;
      case '>':
        out->append("&gt;");
        break;
      case '"':
        out->append("&quot;");
        break;
      case '@':
        out->append("&#64;");
        break;
      case '\r':
        if (!span) {
          out->push_back(c);
        } else if (i + 1 >= tag.size() || tag[i + 1] != '\n') {
          out->push_back(' ');
        }
        break;
      case '\n':
        out->push_back(span ? ' ' : '\n');
        break;
      default:
        out->push_back(c);
    }
  }
}

// Writes the library's HTML with every placeholder replaced: a tag as it stands or as code
// text, a heading's opening tag with its id; every other "@[" as "&#64;[".
void writeHtml(const Render& render, std::string_view html, MarkdownHtml* result) {
  std::string& out = result->html;
  out.reserve(html.size() + html.size() / 8);
  const char first = render.prefix[0];
  FoundPlaceholder found;
  size_t copied = 0;
  size_t i = 0;
  while (true) {
    while (i < html.size() && html[i] != '@' && html[i] != first) ++i;
    if (i >= html.size()) break;
    if (html[i] == '@') {
      if (i + 1 < html.size() && html[i + 1] == '[') {
        out.append(html.substr(copied, i - copied));
        out.append("&#64;");
        copied = i + 1;
      }
      ++i;
      continue;
    }
    if (!readPlaceholder(html.substr(i), render.prefix, &found)) {
      ++i;
      continue;
    }
    out.append(html.substr(copied, i - copied));
    i += found.size;
    copied = i;
    if (found.kind == PlaceholderKind::Heading) {
      // The library wrote "<hN>" right before it.
      if (found.index < render.headingIds.size() && out.size() >= 4 && out.back() == '>' &&
          out.compare(out.size() - 4, 2, "<h") == 0) {
        out.pop_back();
        out.append(" id=\"").append(render.headingIds[found.index]).append("\">");
      }
      continue;
    }
    if (found.index >= render.tags.size()) continue;
    const MarkdownTag& tag = render.tags[found.index];
    std::string_view source = render.text.substr(tag.begin, tag.end - tag.begin);
    bool code = found.kind != PlaceholderKind::Tag;
    result->copies.push_back({found.index, out.size(), code});
    if (code) {
      appendCodeText(&out, source, found.kind == PlaceholderKind::CodeSpanTag);
    } else {
      out.append(source);
    }
  }
  out.append(html.substr(copied));
}

void registerExtensions() {
  static std::once_flag registered;
  std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

// The library's inline parser keeps which characters its extensions watch for in one table for
// the whole process, filled when a parser starts on the inlines and emptied when it is done: two
// parsers at once would empty it under each other (strikethrough then goes unseen). So only one
// thread parses inlines at a time; reading the blocks and rendering run side by side.
std::mutex inlineParsing;

// A text parsed by the library: its parser (which holds the extensions the renderer needs) and
// its tree.
struct Parsed {
  std::unique_ptr<cmark_parser, ParserFree> parser;
  std::unique_ptr<cmark_node, NodeFree> document;
};

// Parses `text` with the options and extensions above.
Parsed parseText(std::string_view text) {
  registerExtensions();
  Parsed parsed;
  parsed.parser.reset(cmark_parser_new(kOptions));
  for (const char* name : kExtensions) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parsed.parser.get(), extension);
    }
  }
  cmark_parser_feed(parsed.parser.get(), text.data(), text.size());
  std::lock_guard<std::mutex> lock(inlineParsing);
  parsed.document.reset(cmark_parser_finish(parsed.parser.get()));
  return parsed;
}

std::unique_ptr<char, TextFree> renderParsed(const Parsed& parsed) {
  return std::unique_ptr<char, TextFree>(cmark_render_html(
      parsed.document.get(), kOptions, cmark_parser_get_syntax_extensions(parsed.parser.get())));
}

// Parses `text` with the options and extensions above; `edit`, when given, changes the tree
// before it is rendered. Returns the library's HTML.
std::unique_ptr<char, TextFree> parseAndRender(std::string_view text,
                                               const std::function<void(cmark_node*)>& edit) {
  Parsed parsed = parseText(text);
  if (edit) edit(parsed.document.get());
  return renderParsed(parsed);
}

// The offsets at which the lines of `text` begin, as the library counts lines: each ends at
// "\n", "\r\n" or a lone "\r". Entry k is where line k + 1 begins.
std::vector<size_t> lineStarts(std::string_view text) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') starts.push_back(i + 1);
  }
  return starts;
}

// The offset at which line `line` (from 1, as the library counts lines) of `text` begins.
size_t lineStartOffset(std::string_view text, int line) {
  size_t offset = 0;
  for (int k = 1; k < line && offset < text.size(); ++k) {
    size_t end = text.find_first_of("\r\n", offset);
    if (end == std::string_view::npos) return text.size();
    offset = end + 1;
    if (text[end] == '\r' && offset < text.size() && text[offset] == '\n') ++offset;
  }
  return offset;
}

// The offset after the line end at or after `from` in `text`, or the text's end.
size_t afterLineEnd(std::string_view text, size_t from) {
  while (from < text.size() && text[from] != '\n' && text[from] != '\r') ++from;
  if (from < text.size() && text[from] == '\r') ++from;
  if (from < text.size() && text[from] == '\n' && (from == 0 || text[from - 1] != '\n')) ++from;
  return from;
}

bool isBlockNode(cmark_node* node) {
  return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
}

// Whether the block `next` begins on a line after the block `before` ends. A block that the
// library made of another's lines (a table of a paragraph's last lines, the paragraph then
// without a place) does not.
bool beginsAfter(cmark_node* before, cmark_node* next) {
  int end = cmark_node_get_end_line(before);
  return cmark_node_get_start_line(before) > 0 && end > 0 && end < cmark_node_get_start_line(next);
}

// A block that holds blocks, also when it holds none.
bool isContainer(cmark_node* node) {
  cmark_node_type type = cmark_node_get_type(node);
  return type == CMARK_NODE_DOCUMENT || type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST ||
         type == CMARK_NODE_ITEM || type == CMARK_NODE_FOOTNOTE_DEFINITION;
}

// The library's line of `node` (from 1) as an index into the lines of its window.
size_t lineIndex(int line, size_t lines) {
  size_t index = line > 0 ? static_cast<size_t>(line) - 1 : 0;
  return index < lines ? index : lines - 1;
}

// What the first pass over a large text finds: where its top-level blocks begin, and the text
// of its link reference definitions.
struct Outline {
  std::vector<size_t> blockStarts;  ///< offsets in the text, in order; the first is 0
  std::string definitions;          ///< every reference definition, each a paragraph of its own
};

// How the first pass sees a line: covered by a leaf block, by a paragraph (or a heading made
// of one) that may begin with reference definitions, or by nothing.
enum class Cover : char { None, Leaf, Paragraph };

// Adds to `outline` the reference definitions of the lines [first, last) of the window
// `window` (whose lines begin at `starts`): the library takes them out of the tree, so they
// are the lines that no leaf block covers, and that begin, past the marks of the containers
// around them, with '['; and the paragraphs that begin so, and hold "]:", whose first lines
// may be definitions too (the library leaves the paragraph's first line where it was). A run
// of such lines is taken whole: whatever in it is no definition is taken out again.
void collectDefinitions(std::string_view window, const std::vector<size_t>& starts,
                        const std::vector<Cover>& covered, size_t first, size_t last,
                        Outline* outline) {
  bool inDefinition = false;
  for (size_t line = first; line < last; ++line) {
    size_t begin = starts[line];
    size_t end = line + 1 < starts.size() ? starts[line + 1] : window.size();
    std::string_view text = window.substr(begin, end - begin);
    size_t mark = text.find_first_not_of(" \t>");
    bool blank = mark == std::string_view::npos || text[mark] == '\n' || text[mark] == '\r';
    if (covered[line] == Cover::Leaf || blank) {
      inDefinition = false;
      continue;
    }
    if (!inDefinition) {
      size_t bracket = text.find('[');
      if (bracket == std::string_view::npos) continue;
      outline->definitions.append("\n\n");
      outline->definitions.append(text.substr(bracket));
      inDefinition = true;
    } else {
      outline->definitions.append(text.substr(mark));
    }
    if (outline->definitions.back() != '\n') outline->definitions.push_back('\n');
  }
}

// The first pass: the text is parsed in windows of about `windowBytes`, each beginning where a
// top-level block begins; every top-level block of a window but its last is whole, and the
// next window begins with that last one. A window that holds one block only is made larger.
// With `render`, given when the text has no reference definitions, each window's whole blocks
// are rendered by it right away, the block they end with taken out first.
Outline outlineOf(std::string_view text, size_t windowBytes, bool wantDefinitions,
                  const std::function<void(const Parsed&)>& render) {
  Outline outline;
  size_t position = 0;
  size_t window = windowBytes;
  while (position < text.size()) {
    size_t end = afterLineEnd(text, std::min(text.size(), position + window));
    std::string_view part = text.substr(position, end - position);
    Parsed parsed = parseText(part);
    std::vector<cmark_node*> blocks;
    for (cmark_node* child = cmark_node_first_child(parsed.document.get()); child;
         child = cmark_node_next(child)) {
      blocks.push_back(child);
    }
    bool last = end == text.size();
    // The next window begins with this one's last block, which must begin on a line of its own.
    while (!last && blocks.size() >= 2 && !beginsAfter(blocks[blocks.size() - 2], blocks.back())) {
      blocks.pop_back();
    }
    if (!last && blocks.size() < 2) {
      window *= 2;
      continue;
    }
    size_t whole = last ? blocks.size() : blocks.size() - 1;
    if (render) {
      // The blocks from the first that is not whole on are the next window's.
      int nextLine = last ? 0 : cmark_node_get_start_line(blocks.back());
      if (!last) {
        while (cmark_node* after = cmark_node_next(blocks[whole - 1])) cmark_node_free(after);
      }
      render(parsed);
      if (last) break;
      position += lineStartOffset(part, nextLine);
      window = windowBytes;
      continue;
    }
    std::vector<size_t> starts = lineStarts(part);
    size_t lastLine =
        last ? starts.size() : lineIndex(cmark_node_get_start_line(blocks.back()), starts.size());
    std::vector<Cover> covered(starts.size(), Cover::None);
    cmark_iter* iter = cmark_iter_new(parsed.document.get());
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
      cmark_node* node = cmark_iter_get_node(iter);
      if (event != CMARK_EVENT_ENTER || !isBlockNode(node)) continue;
      cmark_node* child = cmark_node_first_child(node);
      if (isContainer(node) || (child && isBlockNode(child))) continue;
      size_t from = lineIndex(cmark_node_get_start_line(node), starts.size());
      size_t to = lineIndex(cmark_node_get_end_line(node), starts.size());
      Cover cover = Cover::Leaf;
      cmark_node_type type = cmark_node_get_type(node);
      if (wantDefinitions && (type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING)) {
        size_t after = to + 1 < starts.size() ? starts[to + 1] : part.size();
        std::string_view lines = part.substr(starts[from], after - starts[from]);
        size_t mark = lines.find_first_not_of(" \t>");
        if (mark != std::string_view::npos && lines[mark] == '[' &&
            lines.find("]:") != std::string_view::npos) {
          cover = Cover::Paragraph;
        }
      }
      for (size_t line = from; line <= to; ++line) covered[line] = cover;
    }
    cmark_iter_free(iter);
    // A part may begin only where a block begins on a line after the one before it ends (a
    // table that the library makes of a paragraph's last lines begins inside it).
    for (size_t k = 0; k < whole; ++k) {
      int line = cmark_node_get_start_line(blocks[k]);
      if (k == 0 && position == 0) {
        outline.blockStarts.push_back(0);
      } else if (k == 0 || beginsAfter(blocks[k - 1], blocks[k])) {
        outline.blockStarts.push_back(position + starts[lineIndex(line, starts.size())]);
      }
    }
    if (wantDefinitions) collectDefinitions(part, starts, covered, 0, lastLine, &outline);
    if (last) break;
    position += starts[lastLine];
    window = windowBytes;
  }
  if (outline.blockStarts.empty()) outline.blockStarts.push_back(0);
  return outline;
}

// Whether a line of `text` holds "[^" and, after it, "]:", as a footnote definition does. The
// library drops a definition that its text has no reference to, so a window of the first pass
// may not show one: the text is looked at instead.
bool mayHoldFootnotes(std::string_view text) {
  // The next "]:" and the next line end are looked for again only once passed, so that many
  // "[^" cost one pass.
  size_t colon = text.find("]:");
  size_t lineEnd = 0;
  for (size_t at = text.find("[^"); at != std::string_view::npos && colon != std::string_view::npos;
       at = text.find("[^", at + 2)) {
    if (colon < at) colon = text.find("]:", at);
    if (lineEnd <= at) lineEnd = text.find_first_of("\r\n", at);
    if (colon != std::string_view::npos && colon < lineEnd) return true;
  }
  return false;
}

// Renders the text in parts, each a run of whole top-level blocks of about `partBytes`, each
// parsed after the reference definitions of the whole text (whose blocks are taken out again),
// edited by `edit` and written by `write`. False, having written nothing, when the text is to
// be rendered whole: it has footnotes, or it is one block.
bool renderInParts(std::string_view text, size_t partBytes,
                   const std::function<void(cmark_node*)>& edit,
                   const std::function<void(const char*)>& write) {
  if (mayHoldFootnotes(text)) return false;
  if (text.find("]:") == std::string_view::npos) {
    // No reference definitions: each window's whole blocks are rendered as they are found.
    outlineOf(text, partBytes, false, [&](const Parsed& parsed) {
      edit(parsed.document.get());
      write(renderParsed(parsed).get());
    });
    return true;
  }
  Outline outline = outlineOf(text, partBytes, true, nullptr);
  if (outline.blockStarts.size() < 2) return false;
  std::string prefix = std::move(outline.definitions);
  if (!prefix.empty()) prefix.append("\n\n");
  // The definitions are parsed again before every part: parts at least four times their size
  // keep that to a quarter of the work (a text of many definitions gets few, large parts).
  partBytes = std::max(partBytes, prefix.size() * 4);
  int prefixLines = static_cast<int>(lineStarts(prefix).size()) - 1;
  const std::vector<size_t>& starts = outline.blockStarts;
  std::string piece;
  for (size_t k = 0; k < starts.size();) {
    size_t next = k + 1;
    while (next < starts.size() && starts[next] - starts[k] < partBytes) ++next;
    size_t end = next < starts.size() ? starts[next] : text.size();
    piece.assign(prefix);
    piece.append(text.substr(starts[k], end - starts[k]));
    Parsed parsed = parseText(piece);
    cmark_node* document = parsed.document.get();
    while (cmark_node* first = cmark_node_first_child(document)) {
      if (cmark_node_get_start_line(first) > prefixLines) break;
      cmark_node_free(first);
    }
    edit(document);
    write(renderParsed(parsed).get());
    k = next;
  }
  return true;
}

bool tagsInOrder(std::string_view text, const std::vector<MarkdownTag>& tags) {
  size_t last = 0;
  for (const MarkdownTag& tag : tags) {
    if (tag.begin < last || tag.end < tag.begin + 2 || tag.end > text.size()) return false;
    last = tag.end;
  }
  return true;
}

}  // namespace

MarkdownHtml renderMarkdown(std::string_view text, const std::vector<MarkdownTag>& tags,
                            const MarkdownOptions& options) {
  MarkdownHtml result;
  FrontMatter front = readFrontMatter(text);
  if (!front.error.empty()) {
    result.error = std::move(front.error);
    result.errorLine = front.errorLine;
    return result;
  }
  if (!tagsInOrder(text, tags)) {
    result.error = "the tags of the Markdown text overlap or are out of order";
    return result;
  }
  result.bodyStart = front.bodyStart;
  std::string_view body = text.substr(front.bodyStart);
  size_t invalid = firstInvalidUtf8(body);
  if (invalid != std::string::npos) result.invalidUtf8 = front.bodyStart + invalid;

  Render render{text, tags, choosePlaceholderPrefix(body), {}, {}, {}, {}};
  {
    // The body with each tag replaced by its placeholder.
    std::string prepared;
    prepared.reserve(body.size());
    size_t copied = front.bodyStart;
    for (size_t index = 0; index < tags.size(); ++index) {
      const MarkdownTag& tag = tags[index];
      if (tag.begin < front.bodyStart) continue;
      prepared.append(text.substr(copied, tag.begin - copied));
      appendPlaceholder(&prepared, render.prefix, PlaceholderKind::Tag, index);
      copied = tag.end;
    }
    prepared.append(text.substr(copied));

    auto edit = [&](cmark_node* document) { editTree(render, document, options); };
    auto write = [&](const char* html) {
      writeHtml(render, html, &result);
      render.emptied.clear();
    };
    if (options.partBytes == 0 || prepared.size() <= options.partBytes ||
        !renderInParts(prepared, options.partBytes, edit, write)) {
      std::unique_ptr<char, TextFree> html = parseAndRender(prepared, edit);
      prepared = std::string();
      write(html.get());
    }
  }

  std::vector<bool> copied(tags.size(), false);
  for (const MarkdownTagCopy& copy : result.copies) copied[copy.tag] = true;
  for (size_t index = 0; index < tags.size(); ++index) {
    if (!copied[index] && tags[index].begin >= front.bodyStart) result.dropped.push_back(index);
  }
  return result;
}

std::string renderMarkdownWithLibraryOnly(std::string_view text) {
  return parseAndRender(text, nullptr).get();
}

size_t markdownSourceOffset(const MarkdownHtml& rendered, const std::vector<MarkdownTag>& tags,
                            size_t htmlOffset) {
  const std::vector<MarkdownTagCopy>& copies = rendered.copies;
  auto after = std::upper_bound(
      copies.begin(), copies.end(), htmlOffset,
      [](size_t offset, const MarkdownTagCopy& copy) { return offset < copy.offset; });
  if (after == copies.begin()) return std::string::npos;
  const MarkdownTagCopy& copy = *(after - 1);
  const MarkdownTag& tag = tags[copy.tag];
  if (copy.code || htmlOffset - copy.offset >= tag.end - tag.begin) return std::string::npos;
  return tag.begin + (htmlOffset - copy.offset);
}

bool isMarkdownPath(std::string_view path) {
  auto endsWith = [path](std::string_view suffix) {
    if (path.size() < suffix.size()) return false;
    std::string_view end = path.substr(path.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
      char c = end[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != suffix[i]) return false;
    }
    return true;
  };
  return endsWith(".md") || endsWith(".markdown");
}
