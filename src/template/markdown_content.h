// A Markdown content file as a page reads it, up to its first NUL byte as any text: its velmora
// tags, found with the tag grammar (every "@[", closed or not) and flagged where they are section
// tags or write blocks; its HTML, rendered once
// through the Markdown module; which of its Include and DefTag tags count (not those the module
// wrote as code text); and, for messages, where a place in the HTML stands in the .md text.
#ifndef VELMORA_TEMPLATE_MARKDOWN_CONTENT_H_
#define VELMORA_TEMPLATE_MARKDOWN_CONTENT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "markdown/markdown.h"
#include "text/file_cache.h"
#include "text/page_error.h"

/// A rendered Markdown content file. Read only once it is made.
struct MarkdownContent {
  FileText source;  ///< the .md file
  std::string htmlBytes;
  FileData html;  ///< its HTML (`htmlBytes`), as a text the renderer reads (a NUL after it)
  std::vector<MarkdownTag> tags;
  MarkdownHtml rendered;  ///< where the tags' copies are (its html moved to `html`)
  /// The Include and DefTag tags that the HTML holds as tags, in the order of the .md text: a
  /// pointer to each one's "@[" in `source`.
  std::vector<const char*> includeTags;
  std::vector<const char*> defTags;
  /// The first byte of the body that is not UTF-8, which the HTML shows as U+FFFD; null when
  /// there is none.
  const char* invalidUtf8 = nullptr;
  /// The file's first NUL byte, where its text ends (as an HTML file's does); null for none.
  const char* nul = nullptr;
};

/// The file a page reads, as the page keeps it: its rendering, or why it has none.
struct MarkdownRendering {
  std::shared_ptr<const MarkdownContent> content;
  PageError error;  ///< when `content` is null
};

/// Renders the Markdown content file `source` (named `shownPath` in messages). Fails for a file
/// in a wide encoding (UTF-16, UTF-32) and for front matter that cannot be read.
MarkdownRendering renderMarkdownContent(const FileText& source, const std::string& shownPath);

/// The error for a content file named `shownPath` in the wide encoding `encoding`.
PageError wideContentError(const std::string& shownPath, const char* encoding);

/// The front matter error `message` about the line at `line` of the file `source`.
PageError frontMatterError(const FileText& source, const std::string& message, const char* line);

/// The HTML of `content` as a text that keeps `content`.
FileText markdownHtmlText(const std::shared_ptr<const MarkdownContent>& content);

/// Where the byte `htmlAt` of the HTML of `content` stands in its .md text, when it is in a
/// tag's copy; else null.
const char* markdownSourceAt(const MarkdownContent& content, const char* htmlAt);

/// Whether the `size` bytes at `text` hold `needle` (NUL bytes are no end here).
bool textHolds(const char* text, size_t size, const char* needle);

/// The bytes of a Markdown file's text: those before its first NUL byte, as for any text that
/// velmora reads.
size_t markdownTextSize(const FileData& file);

#endif  // VELMORA_TEMPLATE_MARKDOWN_CONTENT_H_
