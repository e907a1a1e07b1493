// The template renderer: copies plain text to the page and expands every "@[Name:argument]"
// tag where it stands, rendering content bodies and included files through itself.
#ifndef VELMORA_TEMPLATE_RENDER_TEMPLATE_H_
#define VELMORA_TEMPLATE_RENDER_TEMPLATE_H_

#include <string>
#include <vector>

#include "lists/page_lists.h"
#include "menu/render_menu.h"
#include "template/includes.h"
#include "template/markdown_content.h"
#include "template/meta_tags.h"
#include "template/page_sources.h"
#include "text/messages.h"
#include "text/output_sink.h"
#include "text/read_file.h"

/// What rendering one page reads: its sources, its address, its tables.
struct RenderInput {
  const PageSources& sources;
  const std::string& outputPath;
  const std::string& sitePrefix;
  const MetaTagTable& metaTags;
  bool warnUndefinedMetaTag;
  MenuOptions menu;
  /// In a batch: what the page's lists show, resolved from the batch's other pages; null
  /// outside one, where a tag that lists pages is an error.
  const PageLists* lists = nullptr;
};

/// A text being rendered: the template, a content file's body or an included file.
struct OpenText {
  FileText file;
  std::string path;      ///< the file, as messages show it
  const char* end;       ///< where the text ends before its NUL (a body's closing tag), or null
  const char* resume;    ///< where rendering goes on in the text around it
  const char* openedAt;  ///< the tag in the text around it that opened it
  /// For a Markdown content file: `file` is its HTML, and places in it are named in the .md
  /// text.
  std::shared_ptr<const MarkdownContent> markdown;
  /// The entry template of a list: the text between a List tag and its EndList, in the text
  /// around it, written once for each listed page (RenderState::lists).
  bool listBody = false;
};

/// A list being written: its pages (or values), and the one being written now, from 1.
struct ListFrame {
  const ResolvedList* list = nullptr;
  size_t current = 0;
  const char* bodyStart = nullptr;
};

/// The renderer's state for one page. The page keeps it, so that an error can say where it
/// was found.
struct RenderState {
  bool creditWritten = false;
  std::vector<OpenText> open;    ///< innermost last
  std::vector<ListFrame> lists;  ///< the lists being written, innermost last
  IncludeChain chain;
  const char* tag = nullptr;  ///< the tag being expanded in the innermost text
};

/// Renders the template's text to `output`; throws the first error, with where it stands.
void renderTemplate(const RenderInput& input, RenderState& state, FileReader& files,
                    OutputSink& output, Messages& messages, const FileText& templateText);

/// Where the tag being expanded stands: "  at ..." (with the source line when `withSource`)
/// and a "  from ..." line for every tag that led to its file. Empty when there is no tag.
std::string renderWhere(const RenderState& state, bool withSource);

#endif  // VELMORA_TEMPLATE_RENDER_TEMPLATE_H_
