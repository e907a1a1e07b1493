// Markdown content files rendered to HTML through the CommonMark library, with its tables,
// strikethrough, autolinks, task lists and footnotes, raw HTML passing through and an id on
// every heading. velmora's tags in the text stay out of Markdown's way: the caller names where
// they are, and each is written back as it stands (for the template renderer to expand later),
// or as text where it lands in code. Where each copy lands is given, so that a place in the HTML
// can be named in the Markdown file.
#ifndef VELMORA_MARKDOWN_MARKDOWN_H_
#define VELMORA_MARKDOWN_MARKDOWN_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// One velmora tag in the Markdown text, as the caller found it.
struct MarkdownTag {
  size_t begin = 0;  ///< the offset of its "@["
  size_t end = 0;    ///< the offset after its "]"; begin + 2 for a tag that is never closed
  /// An If, Else, End or DefTag tag: one that writes no text of its own. A line of a paragraph
  /// that holds only such tags (and blanks) is taken out of the paragraph and written before,
  /// between or after the paragraph's other lines as it stands, so that it leaves no empty
  /// paragraph and no paragraph that opens in one section and closes in another. Such lines
  /// after a paragraph that they only continue lazily (without the marks of its list item or
  /// block quote) go after that item's list or that quote, when nothing else follows there; the
  /// first and last such lines of an underlined heading go before and after it.
  bool section = false;
};

/// A copy of a tag in the HTML.
struct MarkdownTagCopy {
  size_t tag = 0;     ///< its index among the tags given
  size_t offset = 0;  ///< where the copy begins in the HTML
  /// Written as text in a code span or block ('&', '<', '>', '"' escaped, its '@' as "&#64;"),
  /// so that it is no tag for the renderer; otherwise written exactly as in the Markdown text.
  bool code = false;
};

/// What rendering a Markdown text gives.
struct MarkdownHtml {
  std::string html;
  /// Every copy of a tag, in the order of the HTML. Most tags have one; a tag in a link
  /// reference definition has one where each link uses it; a tag in a footnote's label, one in
  /// each id made of the label.
  std::vector<MarkdownTagCopy> copies;
  /// The tags of the body that have no copy: the library dropped them (in a link reference
  /// definition that no link uses, or in the label of one). A tag in a link's or a footnote's
  /// label makes that label one of its own, which no other label matches. Tags in the front
  /// matter are neither copied nor listed here.
  std::vector<size_t> dropped;
  size_t bodyStart = 0;  ///< where the Markdown body begins: after the front matter, if any
  /// The offset of the first byte of the body that is not UTF-8; npos when all of it is. The
  /// library shows such bytes as U+FFFD.
  size_t invalidUtf8 = std::string::npos;
  std::string error;     ///< the front matter's error (see front_matter.h); then no html
  size_t errorLine = 0;  ///< with an error: the offset of its line in the text
};

/// How to render.
struct MarkdownOptions {
  bool headingIds = true;  ///< give every heading an id (see heading_ids.h)
  /// A body larger than this is rendered in parts of about this size, each a run of whole
  /// top-level blocks, so that the library's tree (some 40 times the text it is made from) is
  /// held for one part at a time; 0 renders every body whole. The HTML is the same: link
  /// reference definitions are found first and given to every part. A body that holds a
  /// footnote definition is rendered whole, since the library numbers and lists its footnotes
  /// over the whole text; and so is a single top-level block of any size.
  size_t partBytes = size_t{4} << 20;
};

/// Renders the Markdown `text` (a whole content file: front matter, then the body). `tags` are
/// every velmora tag of the text, code or not, in the order of the text and not overlapping;
/// tags that begin before the body (in the front matter) are left out. A "@[" in the HTML that
/// is no tag's copy (a "&#64;[" of the text, which the library decodes) is written "&#64;[", so
/// that the renderer finds no tag the author did not write. May be called from several threads.
MarkdownHtml renderMarkdown(std::string_view text, const std::vector<MarkdownTag>& tags,
                            const MarkdownOptions& options = {});

/// The offset in the Markdown text of the byte at `htmlOffset` of the HTML, when that byte is
/// in a tag's copy written as it stands; npos otherwise.
size_t markdownSourceOffset(const MarkdownHtml& rendered, const std::vector<MarkdownTag>& tags,
                            size_t htmlOffset);

/// The library's own HTML for the Markdown `text`, with the same options and extensions and none
/// of this module's work (tags, section lines, heading ids, front matter): what bench/ measures
/// the module against.
std::string renderMarkdownWithLibraryOnly(std::string_view text);

/// Whether a content file named `path` is Markdown: its name ends in ".md" or ".markdown", in
/// any letter case.
bool isMarkdownPath(std::string_view path);

#endif  // VELMORA_MARKDOWN_MARKDOWN_H_
