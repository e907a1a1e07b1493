#include "check/link_source.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "text/location.h"

namespace {

// How far around a link its page is compared with a source.
const size_t kContext = 256;

// The address as the page writes it: up to a quote, a blank, a bracket or a parenthesis.
std::string_view writtenAddress(const char* page, size_t size, size_t offset) {
  size_t end = offset;
  while (end < size && !strchr("\"'<>() \t\n\r\f", page[end])) ++end;
  return std::string_view(page + offset, end - offset);
}

// How many bytes before and after the address at `at` in `text` are those of the page.
size_t agreement(std::string_view text, size_t at, std::string_view page, size_t offset,
                 size_t length) {
  size_t same = 0;
  while (same < kContext && same < at && same < offset &&
         text[at - same - 1] == page[offset - same - 1]) {
    ++same;
  }
  size_t after = 0;
  while (after < kContext && at + length + after < text.size() &&
         offset + length + after < page.size() &&
         text[at + length + after] == page[offset + length + after]) {
    ++after;
  }
  return same + after;
}

// The Content tag in the template that takes in the content file `path`, added to `chain`.
template <typename TextOf>
void contentTag(const PageSources& sources, const std::string& path, TextOf textOf,
                std::vector<Place>* chain) {
  std::string label;
  for (const NamedContent& content : sources.contents) {
    if (!content.isTemplate && content.path == path) label = content.label;
  }
  for (size_t i = 0; i < sources.files.size(); ++i) {
    if (sources.files[i].role != SourceRole::Template || !textOf(i)) continue;
    const FileText& text = textOf(i);
    std::string_view body(text->text, text->size);
    for (const std::string& tag : {"@[Content:" + label + "]", "@[Content:" + label + "%"}) {
      size_t at = body.find(tag);
      if (at == std::string_view::npos) continue;
      chain->push_back(
          Place{displayPath(sources.files[i].path), text->text, text->text + at, &text->lines});
      return;
    }
  }
}

}  // namespace

std::string linkWhere(FileReader& files, const PageSources& sources, const char* page, size_t size,
                      size_t offset) {
  std::string_view address = writtenAddress(page, size, offset);
  if (address.empty()) return std::string();
  std::string_view whole(page, size);
  size_t bestFile = kNoFile, bestScore = 0;
  const char* bestAt = nullptr;
  std::vector<FileText> read(sources.files.size());
  for (size_t i = 0; i < sources.files.size(); ++i) {
    const SourceFile& source = sources.files[i];
    if (!source.exists) continue;
    FileText text = source.text;
    if (!text) {
      PageError error;
      text = sourceText(files, sources, source.path, &error);
      if (!text) continue;
      read[i] = text;
    }
    std::string_view body(text->text, text->size);
    for (size_t at = body.find(address); at != std::string_view::npos;
         at = body.find(address, at + 1)) {
      size_t score = agreement(body, at, whole, offset, address.size()) + 1;
      if (score > bestScore) {
        bestScore = score;
        bestFile = i;
        bestAt = text->text + at;
      }
    }
  }
  if (bestFile == kNoFile) return std::string();
  auto textOf = [&](size_t i) { return sources.files[i].text ? sources.files[i].text : read[i]; };
  auto placeOf = [&](size_t i, const char* at) {
    const FileText& text = textOf(i);
    return Place{displayPath(sources.files[i].path), text->text, at, &text->lines};
  };
  std::vector<Place> chain{placeOf(bestFile, bestAt)};
  size_t file = bestFile;
  while (sources.files[file].role == SourceRole::Include &&
         sources.files[file].namedIn != kNoFile && textOf(sources.files[file].namedIn)) {
    chain.push_back(placeOf(sources.files[file].namedIn, sources.files[file].tag));
    file = sources.files[file].namedIn;
  }
  if (sources.files[file].role == SourceRole::Content) {
    // A content file is taken in by its Content tag in the template.
    contentTag(sources, sources.files[file].path, textOf, &chain);
  }
  return whereLines(chain, true);
}
