#include "check/link_source.h"

#include <algorithm>
#include <cstring>

#include "text/location.h"

namespace {

// How far around a link its page is compared with a source.
const size_t kContext = 256;
// The places of one address compared at most, in the sources and in the page.
const size_t kMostPlaces = 64;

// The bytes that end an address as a page or a source writes it.
bool endsAddress(char c) { return c == '\0' || strchr("\"'<>() \t\n\r\f", c) != nullptr; }

// The bytes after which an address may begin: those, '=' (an unquoted attribute) and the "//"
// between a menu entry's title and its link.
bool beginsAddressAfter(std::string_view text, size_t at) {
  if (at == 0) return true;
  char c = text[at - 1];
  if (c == '=' || endsAddress(c)) return true;
  return c == '/' && at >= 2 && text[at - 2] == '/';
}

// Every stretch of `text` that may be an address, by its text, each place kept up to a bound.
template <typename Add>
void eachAddress(std::string_view text, Add add) {
  for (size_t at = 0; at < text.size(); ++at) {
    if (!beginsAddressAfter(text, at) || endsAddress(text[at])) continue;
    size_t end = at;
    while (end < text.size() && !endsAddress(text[end])) ++end;
    add(text.substr(at, end - at), at);
  }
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
void addContentTag(const PageSources& sources, const std::vector<FileText>& texts,
                   const std::string& path, std::vector<Place>* chain) {
  std::string label;
  for (const NamedContent& content : sources.contents) {
    if (!content.isTemplate && content.path == path) label = content.label;
  }
  for (size_t i = 0; i < sources.files.size(); ++i) {
    if (sources.files[i].role != SourceRole::Template || !texts[i]) continue;
    const FileText& text = texts[i];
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

LinkPlaces::LinkPlaces(FileReader& files, const PageSources& sources, const char* page, size_t size)
    : sources_(sources), page_(page, size), texts_(sources.files.size()) {
  for (size_t i = 0; i < sources.files.size(); ++i) {
    const SourceFile& source = sources.files[i];
    if (!source.exists) continue;
    FileText text = source.text;
    if (!text) {
      PageError error;
      text = sourceText(files, sources, source.path, &error);
      if (!text) continue;
    }
    texts_[i] = text;
    eachAddress(std::string_view(text->text, text->size), [&](std::string_view address, size_t at) {
      std::vector<Written>& places = written_[address];
      if (places.size() < kMostPlaces) places.push_back(Written{i, at});
    });
  }
  eachAddress(page_, [&](std::string_view address, size_t at) {
    if (!written_.count(address)) return;
    std::vector<size_t>& places = shown_[address];
    if (places.size() < kMostPlaces) places.push_back(at);
  });
}

std::string LinkPlaces::where(size_t offset) {
  size_t end = offset;
  while (end < page_.size() && !endsAddress(page_[end])) ++end;
  std::string_view address = page_.substr(offset, end - offset);
  auto placed = placed_.find(offset);
  if (placed != placed_.end()) return whereIn(placed->second.file, placed->second.at);
  auto found = written_.find(address);
  if (address.empty() || found == written_.end()) return std::string();
  const std::vector<Written>& written = found->second;
  std::vector<size_t> shown = shown_[address];
  if (std::find(shown.begin(), shown.end(), offset) == shown.end()) shown.push_back(offset);
  // Each place of the page that shows the address is given the written place that agrees with
  // it best, the best agreements first, so that a written place that one link shows whole is not
  // taken for another link of the same address (a menu's link beside an include's).
  struct Pair {
    size_t score, shown, written;
  };
  std::vector<Pair> pairs;
  for (size_t p = 0; p < shown.size(); ++p) {
    for (size_t w = 0; w < written.size(); ++w) {
      const FileText& text = texts_[written[w].file];
      pairs.push_back(Pair{agreement(std::string_view(text->text, text->size), written[w].at, page_,
                                     shown[p], address.size()),
                           p, w});
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& a, const Pair& b) { return a.score > b.score; });
  std::vector<char> isPlaced(shown.size()), taken(written.size());
  for (const Pair& pair : pairs) {
    if (isPlaced[pair.shown] || taken[pair.written]) continue;
    isPlaced[pair.shown] = 1;
    taken[pair.written] = 1;
    placed_.emplace(shown[pair.shown], written[pair.written]);
  }
  placed = placed_.find(offset);
  // More links show it than places write it (an include taken in twice): the best place.
  Written best = placed != placed_.end() ? placed->second : written[pairs.front().written];
  for (const Pair& pair : pairs) {
    if (placed == placed_.end() && shown[pair.shown] == offset) {
      best = written[pair.written];
      break;
    }
  }
  return whereIn(best.file, best.at);
}

std::string LinkPlaces::whereIn(size_t file, size_t at) const {
  auto placeOf = [&](size_t i, const char* position) {
    const FileText& text = texts_[i];
    return Place{displayPath(sources_.files[i].path), text->text, position, &text->lines};
  };
  std::vector<Place> chain{placeOf(file, texts_[file]->text + at)};
  while (sources_.files[file].role == SourceRole::Include &&
         sources_.files[file].namedIn != kNoFile && texts_[sources_.files[file].namedIn]) {
    chain.push_back(placeOf(sources_.files[file].namedIn, sources_.files[file].tag));
    file = sources_.files[file].namedIn;
  }
  if (sources_.files[file].role == SourceRole::Content) {
    // A content file is taken in by its Content tag in the template.
    addContentTag(sources_, texts_, sources_.files[file].path, &chain);
  }
  return whereLines(chain, true);
}
