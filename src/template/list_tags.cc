/*
 * Collects which lists a page asks for and which entry names it reads, by scanning the text of its
 * source files. Each file first passes a cheap byte search; only one that may hold a list tag is
 * parsed, and a Markdown content file is then scanned as rendered HTML. The scans add to one
 * shared result in file order, and the entry names are sorted and made unique at the end.
 */
#include "template/list_tags.h"

#include <algorithm>
#include <cstring>

#include "template/markdown_content.h"
#include "template/tags.h"
#include "text/location.h"

namespace {

// The texts that begin a tag of a list: a file that holds none needs no closer look.
const char* const kListTagStarts[] = {"@[List:",    "@[EndList]", "@[Entry",
                                      "@[IfEntry:", "@[Feed:",    "@[Sitemap:"};

bool holdsListTag(const char* text, size_t size) {
  const char* end = text + size;
  for (const char* p = text; p < end;) {
    p = static_cast<const char*>(memchr(p, '@', static_cast<size_t>(end - p)));
    if (!p) return false;
    for (const char* start : kListTagStarts) {
      size_t length = strlen(start);
      // A prefix match is enough here: "@[Entry" also lets "@[EntryLink" and "@[EntryCount"
      // through, and scanText later decides by the whole name.
      if (static_cast<size_t>(end - p) >= length && memcmp(p, start, length) == 0) return true;
    }
    ++p;
  }
  return false;
}

// Notes the list tags of the text at `text` (its first NUL ends it); `placeOf` says where one
// stands for the error of a run of one page.
template <typename PlaceOf>
void scanText(const char* text, ListTagUse* use, bool where, const PlaceOf& placeOf) {
  ParsedTag tag;
  // The search resumes one byte after the '@', not after the tag, so a tag written inside
  // another's argument is met too.
  for (const char* p = strchr(text, '@'); p; p = strchr(p + 1, '@')) {
    if (p[1] != '[') continue;
    // A tag without its ']' before the NUL means that no later one can be closed either, so the
    // scan ends.
    if (!parseTag(p, nullptr, &tag)) break;
    const std::string& name = tag.name;
    ListKind kind = ListKind::List;
    bool listing = name == "List" || name == "Feed" || name == "Sitemap";
    if (name == "Feed") kind = ListKind::Feed;
    if (name == "Sitemap") kind = ListKind::Sitemap;
    bool entry = name == "Entry" || name == "IfEntry";
    bool other = name == "EndList" || name == "EntryLink" || name == "EntryPath" ||
                 name == "EntryURL" || name == "EntryValue" || name == "EntryCount";
    if (!listing && !entry && !other) continue;
    // This must come before `any` is set, which is what marks the first tag; later tags leave the
    // place alone.
    if (!use->any && where) use->where = placeOf(p);
    use->any = true;
    if (listing) {
      auto found = std::make_pair(kind, tag.argument);
      // A linear search keeps the order met. The kind is part of the pair, so a List and a Feed
      // with the same argument are two entries.
      if (std::find(use->lists.begin(), use->lists.end(), found) == use->lists.end()) {
        use->lists.push_back(found);
      }
    }
    if (entry && !tag.argument.empty()) use->entryNames.push_back(tag.argument);
  }
}

}  // namespace

bool holdsListTags(const FileData& file) { return holdsListTag(file.text, markdownTextSize(file)); }

ListTagUse findListTags(FileReader& files, const PageSources& sources, bool where) {
  ListTagUse use;
  for (size_t i = 0; i < sources.files.size(); ++i) {
    const SourceFile& file = sources.files[i];
    if (!file.text || file.role == SourceRole::MenuFile || file.role == SourceRole::MenuTemplate ||
        file.role == SourceRole::Copied) {
      continue;
    }
    const FileData& data = *file.text;
    if (!holdsListTag(data.text, markdownTextSize(data))) continue;
    // An included Markdown file is scanned as plain text, since only a content file named directly
    // is rendered.
    bool markdown = file.role == SourceRole::Content && !file.included && isMarkdownPath(file.path);
    if (!markdown) {
      scanText(data.text, &use, where,
               [&](const char* at) { return sourceWhere(sources, i, at, true); });
      continue;
    }
    // In a Markdown file, the tags that its HTML holds as tags: not those in code.
    PageError ignored;
    std::shared_ptr<const MarkdownContent> content =
        markdownSource(files, sources, file.path, &ignored);
    // A file that cannot be rendered adds no tags, and its error is dropped here.
    if (!content) continue;
    scanText(content->html.text, &use, where, [&](const char* at) {
      const char* source = markdownSourceAt(*content, at);
      Place place{displayPath(file.path), data.text, source, &data.lines};
      return atLines(place, true);
    });
  }
  // std::unique drops only neighbouring duplicates, so the sort comes first: b, a, b becomes a, b,
  // b and then a, b.
  std::sort(use.entryNames.begin(), use.entryNames.end());
  use.entryNames.erase(std::unique(use.entryNames.begin(), use.entryNames.end()),
                       use.entryNames.end());
  return use;
}
