#include "check/link_source.h"

#include <algorithm>
#include <cstring>

#include "text/digest.h"
#include "text/location.h"

namespace {

// How far around a link its page is compared with a source.
const size_t kContext = 256;
// The places of one address compared at most, in the sources and in the page.
const size_t kMostPlaces = 64;

// The addresses of one page looked for one by one; past them, every address of its sources is
// indexed at once.
const size_t kSearchedAlone = 8;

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

// Every stretch of `text` that may be an address, by its text, as eachPlaceOf finds them.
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

// Calls `add(at)` for each place of `text` where `address` is written whole (an address that
// begins there ends there too), in order, until it returns false.
template <typename Add>
void eachPlaceOf(std::string_view text, std::string_view address, Add add) {
  for (size_t at = text.find(address); at != std::string_view::npos;
       at = text.find(address, at + 1)) {
    size_t end = at + address.size();
    if (!beginsAddressAfter(text, at) || (end < text.size() && !endsAddress(text[end]))) continue;
    if (!add(at)) return;
  }
}

// The text of the page's source `i`, as the walk read it or read now; null when it has none.
FileText textOfSource(FileReader& files, const PageSources& sources, size_t i) {
  const SourceFile& source = sources.files[i];
  if (!source.exists) return nullptr;
  if (source.text) return source.text;
  PageError error;
  return sourceText(files, sources, source.path, &error);
}

}  // namespace

LinkPlaces::LinkPlaces(FileReader& files, const PageSources& sources, const char* page, size_t size)
    : sources_(sources), page_(page, size), texts_(sources.files.size()) {
  for (size_t i = 0; i < sources.files.size(); ++i) texts_[i] = textOfSource(files, sources, i);
}

std::string_view LinkPlaces::addressAt(size_t offset) const {
  size_t end = offset;
  while (end < page_.size() && !endsAddress(page_[end])) ++end;
  return page_.substr(std::min(offset, page_.size()), end - std::min(offset, end));
}

const LinkPlaces::Address& LinkPlaces::find(std::string_view address) {
  auto known = addresses_.find(address);
  if (known != addresses_.end()) return known->second;
  if (indexed_) {
    static const Address kNowhere;
    return kNowhere;
  }
  if (addresses_.size() >= kSearchedAlone) {
    // Many addresses asked: every address of the sources is found in one walk of each.
    index();
    return find(address);
  }
  Address& found = addresses_[address];
  for (size_t i = 0; i < texts_.size() && found.written.size() < kMostPlaces; ++i) {
    const FileText& text = texts_[i];
    if (!text || text->size < address.size()) continue;
    eachPlaceOf(std::string_view(text->text, text->size), address, [&](size_t at) {
      found.written.push_back(Written{i, at});
      return found.written.size() < kMostPlaces;
    });
  }
  if (!found.written.empty()) {
    eachPlaceOf(page_, address, [&](size_t at) {
      found.shown.push_back(at);
      return found.shown.size() < kMostPlaces;
    });
  }
  return found;
}

void LinkPlaces::index() {
  addresses_.clear();
  indexed_ = true;
  for (size_t i = 0; i < texts_.size(); ++i) {
    const FileText& text = texts_[i];
    if (!text) continue;
    eachAddress(std::string_view(text->text, text->size), [&](std::string_view address, size_t at) {
      std::vector<Written>& written = addresses_[address].written;
      if (written.size() < kMostPlaces) written.push_back(Written{i, at});
    });
  }
  eachAddress(page_, [&](std::string_view address, size_t at) {
    auto found = addresses_.find(address);
    if (found != addresses_.end() && found->second.shown.size() < kMostPlaces) {
      found->second.shown.push_back(at);
    }
  });
}

void LinkPlaces::pairsOf(std::string_view address, const Address& found, size_t offset,
                         std::vector<size_t>* shown, std::vector<Pair>* pairs) const {
  *shown = found.shown;
  if (std::find(shown->begin(), shown->end(), offset) == shown->end()) shown->push_back(offset);
  for (size_t p = 0; p < shown->size(); ++p) {
    for (size_t w = 0; w < found.written.size(); ++w) {
      const FileText& text = texts_[found.written[w].file];
      pairs->push_back(Pair{agreement(std::string_view(text->text, text->size), found.written[w].at,
                                      page_, (*shown)[p], address.size()),
                            p, w});
    }
  }
  std::stable_sort(pairs->begin(), pairs->end(),
                   [](const Pair& a, const Pair& b) { return a.score > b.score; });
}

std::string LinkPlaces::where(size_t offset) {
  auto placed = placed_.find(offset);
  if (placed != placed_.end()) return whereIn(placed->second.file, placed->second.at);
  std::string_view address = addressAt(offset);
  if (address.empty()) return std::string();
  const Address& found = find(address);
  if (found.written.empty()) return std::string();
  const std::vector<Written>& written = found.written;
  // Each place of the page that shows the address is given the written place that agrees with
  // it best, the best agreements first, so that a written place that one link shows whole is not
  // taken for another link of the same address (a menu's link beside an include's).
  std::vector<size_t> shown;
  std::vector<Pair> pairs;
  pairsOf(address, found, offset, &shown, &pairs);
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

uint64_t LinkPlaces::sign(size_t offset) {
  std::string_view address = addressAt(offset);
  if (address.empty()) return 0;
  const Address& found = find(address);
  if (found.written.empty()) return 0;
  WordDigest sign;
  sign.add(address.data(), address.size());
  // Each written place, by what its lines are made of: its file, as named and as it is on
  // disk, and the tags that took it in.
  auto addFile = [&](size_t file) {
    const SourceFile& source = sources_.files[file];
    sign.add(source.path.data(), source.path.size());
    sign.add(static_cast<uint64_t>(source.role));
    sign.add(static_cast<uint64_t>(source.status.size));
    sign.add(static_cast<uint64_t>(source.status.modifiedNanos));
    sign.add(source.status.identity.device);
    sign.add(source.status.identity.index);
  };
  for (const Written& written : found.written) {
    sign.add(written.at);
    size_t file = written.file;
    addFile(file);
    while (sources_.files[file].role == SourceRole::Include &&
           sources_.files[file].namedIn != kNoFile && texts_[sources_.files[file].namedIn]) {
      size_t above = sources_.files[file].namedIn;
      sign.add(static_cast<uint64_t>(sources_.files[file].tag - texts_[above]->text));
      addFile(above);
      file = above;
    }
    if (sources_.files[file].role == SourceRole::Content) {
      // Taken in by its Content tag in the template.
      for (const NamedContent& content : sources_.contents) {
        if (!content.isTemplate && content.path == sources_.files[file].path) {
          sign.add(content.label.data(), content.label.size());
        }
      }
      for (size_t i = 0; i < sources_.files.size(); ++i) {
        if (sources_.files[i].role == SourceRole::Template && texts_[i]) addFile(i);
      }
    }
  }
  // Which written place is the link's: the order of the pairs, and which shown place it is.
  std::vector<size_t> shown;
  std::vector<Pair> pairs;
  if (found.shown.size() > 1 || found.written.size() > 1 ||
      (found.shown.size() == 1 && found.shown[0] != offset)) {
    pairsOf(address, found, offset, &shown, &pairs);
    for (const Pair& pair : pairs) sign.add(pair.shown * kMostPlaces * 2 + pair.written);
    sign.add(static_cast<uint64_t>(std::find(shown.begin(), shown.end(), offset) - shown.begin()));
  }
  return sign.hash | 1;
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
