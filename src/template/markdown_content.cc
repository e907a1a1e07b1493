// The tags are found as the renderer reads them, so that the module is told of exactly the tags
// the renderer would expand in an HTML body; the HTML is then read by the renderer as a body.
#include "template/markdown_content.h"

#include <cstring>
#include <utility>

#include "markdown/front_matter.h"
#include "template/body_tags.h"
#include "template/includes.h"
#include "template/tags.h"
#include "text/location.h"

namespace {

const char kDefTag[] = "@[DefTag:";

// The tags that a line of their own leaves out of the paragraphs around it: the section tags,
// which write nothing of their own (a list's tags among them), and the tags that write blocks of
// HTML (an included file, another content file, the menu, a feed or a sitemap), whose HTML then
// stands as a block rather than inside a paragraph.
bool isBlockTag(const std::string& name) {
  return name == "If" || name == "Else" || name == "End" || name == "DefTag" || name == "Include" ||
         name == "Content" || name == "Menu" || name == "List" || name == "EndList" ||
         name == "IfEntry" || name == "Feed" || name == "Sitemap";
}

// Every tag of the body, which begins at `from`: each "@[" and what the tag grammar reads up
// to its ']'. A tag that the text ends in (or a NUL byte) is two bytes long, so that the
// module writes it where it stands and the renderer reports it there; the text after it is
// looked at for tags again. A tag is unclosed when no ']' comes before the next NUL byte or the
// end, so every "@[" up to there is unclosed too, and is taken as such without reading it again.
std::vector<MarkdownTag> findTags(const char* text, size_t size, size_t from) {
  std::vector<MarkdownTag> tags;
  const char* end = text + size;
  const char* unclosedUntil = nullptr;
  ParsedTag parsed;
  const char* p = text + from;
  while (p < end) {
    const char* at = static_cast<const char*>(memchr(p, '@', static_cast<size_t>(end - p)));
    if (!at || at + 1 >= end) break;
    if (at[1] != '[') {
      p = at + 1;
      continue;
    }
    const char* after = nullptr;
    if (!unclosedUntil || at >= unclosedUntil) {
      after = parseTag(at, end, &parsed);
      if (!after) {
        const void* nul = memchr(at, '\0', static_cast<size_t>(end - at));
        unclosedUntil = nul ? static_cast<const char*>(nul) : end;
      }
    }
    MarkdownTag tag;
    tag.begin = static_cast<size_t>(at - text);
    tag.end = after ? static_cast<size_t>(after - text) : tag.begin + 2;
    tag.section = after && isBlockTag(parsed.name);
    tags.push_back(tag);
    p = text + tag.end;
  }
  return tags;
}

bool startsWith(const char* p, const char* end, const char* prefix) {
  size_t length = strlen(prefix);
  return static_cast<size_t>(end - p) >= length && memcmp(p, prefix, length) == 0;
}

}  // namespace

bool textHolds(const char* text, size_t size, const char* needle) {
  const char* end = text + size;
  size_t length = strlen(needle);
  for (const char* p = text; p < end;) {
    p = static_cast<const char*>(memchr(p, needle[0], static_cast<size_t>(end - p)));
    if (!p) return false;
    if (startsWith(p, end, needle) && length > 0) return true;
    ++p;
  }
  return false;
}

size_t markdownTextSize(const FileData& file) {
  const void* nul = memchr(file.text, '\0', file.size);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - file.text) : file.size;
}

PageError wideContentError(const std::string& shownPath, const char* encoding) {
  return PageError::fault("content-file " + shownPath + " is in " + encoding +
                          ", which velmora does not read")
      .because(hintLine("save it as UTF-8, which velmora reads, as it reads any encoding that "
                        "keeps ASCII as it is"));
}

PageError frontMatterError(const FileText& source, const std::string& message, const char* line) {
  return PageError::fault(message)
      .at(atLines(Place{displayPath(source->path), source->text, line, &source->lines}, true))
      .because(hintLine(kFrontMatterHint));
}

MarkdownRendering renderMarkdownContent(const FileText& source, const std::string& shownPath) {
  MarkdownRendering result;
  if (const char* encoding = wideEncodingOf(source->text, source->size)) {
    result.error = wideContentError(shownPath, encoding);
    return result;
  }
  std::string_view text(source->text, markdownTextSize(*source));
  FrontMatter front = readFrontMatter(text);
  if (!front.error.empty()) {
    result.error = frontMatterError(source, front.error, source->text + front.errorLine);
    return result;
  }
  auto content = std::make_shared<MarkdownContent>();
  content->source = source;
  content->tags = findTags(source->text, text.size(), front.bodyStart);
  content->rendered = renderMarkdown(text, content->tags);
  MarkdownHtml& rendered = content->rendered;
  if (!rendered.error.empty()) {
    result.error = frontMatterError(source, rendered.error, source->text + rendered.errorLine);
    return result;
  }
  // The HTML as a text of its own, for the renderer and for the places of its messages.
  content->htmlBytes = std::move(rendered.html);
  content->html.text = content->htmlBytes.c_str();
  content->html.size = content->htmlBytes.size();
  content->html.path = source->path;
  content->html.modifiedNanos = source->modifiedNanos;

  std::vector<bool> live(content->tags.size(), false);
  for (const MarkdownTagCopy& copy : rendered.copies) {
    if (!copy.code) live[copy.tag] = true;
  }
  const char* end = source->text + text.size();
  for (size_t i = 0; i < content->tags.size(); ++i) {
    if (!live[i]) continue;
    const char* at = source->text + content->tags[i].begin;
    if (startsWith(at, end, kIncludeTag)) content->includeTags.push_back(at);
    if (startsWith(at, end, kDefTag)) content->defTags.push_back(at);
  }
  if (rendered.invalidUtf8 != std::string::npos) {
    content->invalidUtf8 = source->text + rendered.invalidUtf8;
  }
  if (text.size() < source->size) content->nul = end;
  result.content = std::move(content);
  return result;
}

FileText markdownHtmlText(const std::shared_ptr<const MarkdownContent>& content) {
  return FileText(content, &content->html);
}

const char* markdownSourceAt(const MarkdownContent& content, const char* htmlAt) {
  const char* html = content.html.text;
  if (htmlAt < html || htmlAt > html + content.html.size) return nullptr;
  size_t offset =
      markdownSourceOffset(content.rendered, content.tags, static_cast<size_t>(htmlAt - html));
  return offset == std::string::npos ? nullptr : content.source->text + offset;
}
