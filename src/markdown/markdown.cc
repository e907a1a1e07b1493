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
void liftSectionLines(const Render& render, cmark_node* paragraph) {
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
  cmark_node_free(paragraph);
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
    HeadingIds ids;
    for (cmark_node* heading : headings) markHeading(render, ids, heading);
  }
  for (cmark_node* paragraph : paragraphs) liftSectionLines(render, paragraph);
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

// Parses `text` with the options and extensions above; `edit`, when given, changes the tree
// before it is rendered. Returns the library's HTML.
std::unique_ptr<char, TextFree> parseAndRender(std::string_view text,
                                               const std::function<void(cmark_node*)>& edit) {
  registerExtensions();
  std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(kOptions));
  for (const char* name : kExtensions) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
  }
  cmark_parser_feed(parser.get(), text.data(), text.size());
  std::unique_ptr<cmark_node, NodeFree> document;
  {
    std::lock_guard<std::mutex> lock(inlineParsing);
    document.reset(cmark_parser_finish(parser.get()));
  }
  if (edit) edit(document.get());
  return std::unique_ptr<char, TextFree>(cmark_render_html(
      document.get(), kOptions, cmark_parser_get_syntax_extensions(parser.get())));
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

  Render render{text, tags, choosePlaceholderPrefix(body), {}, {}};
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

    std::unique_ptr<char, TextFree> html = parseAndRender(
        prepared, [&](cmark_node* document) { editTree(render, document, options); });
    prepared = std::string();
    writeHtml(render, html.get(), &result);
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
