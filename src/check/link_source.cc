#include "check/link_source.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "text/location.h"

namespace {

// How far around a link its page is compared with a source.
const size_t kContext = 256;
// The places of one address compared at most, in the sources and in the page.
const size_t kMostPlaces = 64;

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
  // Every place in the sources that writes the address, and every place in the page that shows
  // it: each place of the page is given the source place that agrees with it best, the best
  // agreements first, so that a source place that one link shows whole is not taken for another
  // link of the same address (a menu's link beside an include's).
  struct Written {
    size_t file;
    size_t at;
    const char* text;
  };
  std::vector<Written> written;
  std::vector<FileText> read(sources.files.size());
  for (size_t i = 0; i < sources.files.size() && written.size() < kMostPlaces; ++i) {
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
    for (size_t at = body.find(address); at != std::string_view::npos && written.size() < kMostPlaces;
         at = body.find(address, at + 1)) {
      written.push_back(Written{i, at, text->text});
    }
  }
  if (written.empty()) return std::string();
  std::vector<size_t> shown;
  for (size_t at = whole.find(address); at != std::string_view::npos && shown.size() < kMostPlaces;
       at = whole.find(address, at + 1)) {
    shown.push_back(at);
  }
  if (std::find(shown.begin(), shown.end(), offset) == shown.end()) shown.push_back(offset);
  struct Pair {
    size_t score, shown, written;
  };
  std::vector<Pair> pairs;
  for (size_t p = 0; p < shown.size(); ++p) {
    for (size_t w = 0; w < written.size(); ++w) {
      const FileText& text = sources.files[written[w].file].text ? sources.files[written[w].file].text
                                                                 : read[written[w].file];
      std::string_view body(text->text, text->size);
      pairs.push_back(Pair{agreement(body, written[w].at, whole, shown[p], address.size()), p, w});
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& a, const Pair& b) { return a.score > b.score; });
  std::vector<char> placed(shown.size()), taken(written.size());
  size_t bestFile = kNoFile;
  const char* bestAt = nullptr;
  size_t fallback = kNoFile;
  for (const Pair& pair : pairs) {
    bool mine = shown[pair.shown] == offset;
    if (mine && fallback == kNoFile) fallback = pair.written;
    if (placed[pair.shown] || taken[pair.written]) continue;
    placed[pair.shown] = 1;
    taken[pair.written] = 1;
    if (mine) {
      bestFile = written[pair.written].file;
      bestAt = written[pair.written].text + written[pair.written].at;
      break;
    }
  }
  if (bestFile == kNoFile) {
    bestFile = written[fallback].file;
    bestAt = written[fallback].text + written[fallback].at;
  }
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
