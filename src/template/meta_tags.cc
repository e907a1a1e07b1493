#include "template/meta_tags.h"

#include "markdown/front_matter.h"
#include "markdown/markdown.h"
#include "template/body_tags.h"
#include "template/markdown_content.h"
#include "template/tags.h"
#include "text/location.h"
#include "text/page_error.h"
#include "text/strings.h"

namespace {

const char kDefTag[] = "@[DefTag:";

// The result points into the line table of `file`, which must outlive it.
Place placeOf(const FileText& file, const char* at) {
  return Place{displayPath(file->path), file->text, at, &file->lines};
}

PageError badDefinition(const FileText& file, const std::string& path, const char* at) {
  return PageError::fault("Bad meta-tag definition in file " + displayPath(path))
      .at(atLines(placeOf(file, at), true));
}

// The error for a second definition of `key`, at `at` in `file`, after `first`.
PageError secondDefinition(const std::string& key, const MetaTag& first, const FileText& file,
                           const char* at) {
  // The same definition met twice: the file was named twice.
  bool again = first.definedIn == file && first.definedAt == at;
  std::string firstPlace = first.definedIn ? placeName(placeOf(first.definedIn, first.definedAt))
                                           : first.givenAt + " (-t " + key + ")";
  return PageError::fault("Meta-Tag " + key + " already defined")
      .at(atLines(placeOf(file, at), true) + "  first defined at " + firstPlace + "\n")
      .because(again ? hintLine("the file is read twice: it is named by two -c options, "
                                "or as the template and by -c")
                     : "");
}

// Defines `key` as `value`, as written at `at` in `file`; throws when it is defined already.
void define(MetaTagTable* table, const std::string& key, std::string value, const FileText& file,
            const char* at) {
  auto inserted = table->emplace(key, MetaTag{std::move(value), file, at, std::string()});
  if (!inserted.second) throw secondDefinition(key, inserted.first->second, file, at);
}

// Reads the definition whose "@[DefTag:" is at `p` in `file`; returns where it ends.
const char* defineFromTag(const FileText& file, const std::string& path, const char* p,
                          MetaTagTable* table) {
  const char* name = p + sizeof kDefTag - 1;
  const char* nameEnd = findAny(name, nullptr, ":]");
  if (*nameEnd == '\0') throw badDefinition(file, path, p);
  std::string key(name, nameEnd);
  if (*nameEnd == ']') {
    MetaTag& tag = (*table)[key];
    tag.value.clear();
    if (!tag.definedIn) {
      tag.definedIn = file;
      tag.definedAt = p;
    }
    return nameEnd;
  }
  const char* value = nameEnd + 1;
  const char* end = findAny(value, nullptr, "]");
  if (*end == '\0') throw badDefinition(file, path, p);
  define(table, key, std::string(value, end), file, p);
  return end;
}

// A front matter value is plain text, as other generators read it: it is written into the page
// HTML-escaped.
std::string escapedText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!appendMarkupEscape(c, &out)) out += c;
  }
  return out;
}

// A Markdown content file defines its front matter's names, where they stand, then the names
// of its DefTag tags, but not those the Markdown shows as code.
void collectFromMarkdown(FileReader& files, const PageSources& sources, const std::string& path,
                         const FileText& file, MetaTagTable* table) {
  size_t size = markdownTextSize(*file);
  FrontMatter front = readFrontMatter(std::string_view(file->text, size));
  if (!front.error.empty()) {
    throw frontMatterError(file, front.error, file->text + front.errorLine);
  }
  for (const FrontMatterEntry& entry : front.entries) {
    define(table, entry.name, escapedText(entry.value), file, file->text + entry.line);
  }
  if (!textHolds(file->text + front.bodyStart, size - front.bodyStart, kDefTag)) return;
  PageError error;
  std::shared_ptr<const MarkdownContent> content = markdownSource(files, sources, path, &error);
  if (!content) throw error;
  for (const char* p : content->defTags) defineFromTag(file, path, p, table);
}

void collectFromFile(FileReader& files, const PageSources& sources, const NamedContent& content,
                     MetaTagTable* table) {
  const std::string& path = content.path;
  // A file the command line names is read here first: its message says which option named it.
  PageError error;
  FileText file = sourceText(files, sources, path, &error);
  if (!file) {
    throw error.because(hintLine(content.isTemplate ? "it is the input template (-i)"
                                                    : "it is the content file of -c " +
                                                          content.label + "=" + path));
  }
  if (!content.isTemplate && isMarkdownPath(path)) {
    collectFromMarkdown(files, sources, path, file, table);
    return;
  }
  for (const char* p = findTag(file->text, kDefTag); p; p = findTag(p, kDefTag)) {
    p = defineFromTag(file, path, p, table);
  }
}

// A page that defines no title takes the one its first HTML content file's head writes, so that
// an existing page need not say it twice.
void titleFromHead(FileReader& files, const PageSources& sources, MetaTagTable* table) {
  for (const NamedContent& content : sources.contents) {
    if (content.isTemplate || isMarkdownPath(content.path)) continue;
    PageError error;
    FileText file = sourceText(files, sources, content.path, &error);
    if (!file) continue;
    const char* begin;
    const char* end;
    if (!findHeadTitle(file->text, file->size, &begin, &end)) continue;
    table->emplace("title", MetaTag{std::string(begin, end), file, begin, std::string()});
    return;
  }
}

}  // namespace

void collectMetaTags(FileReader& files, const PageSources& sources,
                     const std::vector<GivenMetaTag>& given, MetaTagTable* table) {
  for (const GivenMetaTag& tag : given) {
    MetaTag& defined = (*table)[tag.name];
    defined.value = tag.value;
    defined.givenAt = tag.place;
  }
  for (const NamedContent& content : sources.contents) {
    collectFromFile(files, sources, content, table);
  }
  if (!table->count("title")) titleFromHead(files, sources, table);
}

void warnAboutIncludedDefinitions(const PageSources& sources, Messages& messages) {
  for (size_t i = 0; i < sources.files.size(); ++i) {
    const SourceFile& file = sources.files[i];
    // Named files are listed before includes are scanned, so one that is also included keeps its
    // named role and draws no warning.
    if (file.role != SourceRole::Include || !file.text) continue;
    for (const char* p = findTag(file.text->text, kDefTag); p; p = findTag(p + 1, kDefTag)) {
      writeWarning(messages,
                   "meta-tag definition in included file " + displayPath(file.path) +
                       " has no effect: only the template and the content files define "
                       "meta-tags",
                   sourceWhere(sources, i, p, true));
    }
  }
}

bool isMetaTagDefined(const MetaTagTable& table, const std::string& name) {
  return table.count(name) != 0;
}

const std::string* metaTagValue(const MetaTagTable& table, const std::string& name) {
  auto entry = table.find(name);
  // An empty value still gives a non-null pointer, valid while the entry stays in the table.
  return entry == table.end() ? nullptr : &entry->second.value;
}

std::string undefinedMetaTagWarning(const std::string& name) {
  return "meta-tag '" + name + "' referenced in input HTML template, but is not defined";
}

PageError missingMetaTagNameError() {
  return PageError::fault("missing label for Meta-tag in input HTML template");
}
