#include "text/location.h"

#include <cstddef>
#include <cstring>

namespace {

const size_t kShownBytes = 100;  // how much of a long source line is shown

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

const char* lineStart(const Place& place) {
  const char* start = place.at;
  while (start > place.text && start[-1] != '\n') --start;
  return start;
}

// Moves `p` back to the start of its UTF-8 character (not before `limit`).
const char* characterStart(const char* p, const char* limit) {
  while (p > limit && isContinuationByte(*p)) --p;
  return p;
}

}  // namespace

std::string placeName(const Place& place) {
  size_t line = 1;
  for (const char* p = place.text; p < place.at; ++p) {
    if (*p == '\n') ++line;
  }
  size_t column = 1;
  for (const char* p = lineStart(place); p < place.at; ++p) {
    if (!isContinuationByte(*p)) ++column;
  }
  return place.path + ":" + std::to_string(line) + ":" + std::to_string(column);
}

std::string atLines(const Place& place, bool withSource) {
  std::string lines = "  at " + placeName(place) + "\n";
  if (!withSource) return lines;
  const char* start = lineStart(place);
  const char* end = place.at + strcspn(place.at, "\n");
  // Cut a long line to about kShownBytes around the place, at character boundaries.
  const char* from = start;
  const char* to = end;
  if (static_cast<size_t>(to - from) > kShownBytes) {
    from = place.at - start > static_cast<ptrdiff_t>(kShownBytes / 2)
               ? characterStart(place.at - kShownBytes / 2, start)
               : start;
    if (static_cast<size_t>(to - from) > kShownBytes) to = characterStart(from + kShownBytes, from);
  }
  std::string source = from > start ? "..." : "";
  std::string caret = from > start ? "   " : "";
  for (const char* p = from; p < to; ++p) {
    if (*p == '\r') continue;
    source += *p;
    if (p < place.at && !isContinuationByte(*p)) caret += *p == '\t' ? '\t' : ' ';
  }
  if (to < end) source += "...";
  return lines + "    " + source + "\n    " + caret + "^\n";
}

std::string whereLines(const std::vector<Place>& chain, bool withSource) {
  if (chain.empty()) return std::string();
  std::string lines = atLines(chain[0], withSource);
  for (size_t i = 1; i < chain.size(); ++i) lines += "  from " + placeName(chain[i]) + "\n";
  return lines;
}
