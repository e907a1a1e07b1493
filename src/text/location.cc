#include "text/location.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "text/shown_text.h"

namespace {

const size_t kShownBytes = 100;       // how much of a long source line is shown
const size_t kLineIndexBlock = 1024;  // the bytes of a text that one entry of its index covers

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// Goes on counting over the bytes from `from` to `to`: the line feeds, and the characters of
// the line after the last of them. The line feeds are counted on their own, then the characters
// after the last of them: loops simple enough for the compiler to take many bytes at a time,
// where one loop deciding byte by byte took twice the instructions. Only a line that began in
// the range is looked for backwards from its end.
void countLines(const char* from, const char* to, size_t* lineFeeds, size_t* charsInLine) {
  size_t feeds = static_cast<size_t>(std::count(from, to, '\n'));
  const char* lineStart = from;
  if (feeds > 0) {
    *lineFeeds += feeds;
    *charsInLine = 0;
    lineStart = to;
    while (lineStart[-1] != '\n') --lineStart;
  }
  size_t characters = 0;
  for (const char* p = lineStart; p < to; ++p) characters += isContinuationByte(*p) ? 0u : 1u;
  *charsInLine += characters;
}

void countIndex(const char* text, const LineIndex& index) {
  size_t size = strlen(text);
  index.blocks.reserve(size / kLineIndexBlock + 1);
  LineIndex::Block block{0, 0};
  for (size_t start = 0;; start += kLineIndexBlock) {
    index.blocks.push_back(block);
    if (size - start <= kLineIndexBlock) break;
    countLines(text + start, text + start + kLineIndexBlock, &block.lineFeeds, &block.charsInLine);
  }
}

// The line feeds before the place, and the characters of its line before it.
void lineAndColumn(const Place& place, size_t* lineFeeds, size_t* charsInLine) {
  *lineFeeds = 0;
  *charsInLine = 0;
  const char* from = place.text;
  if (place.lines) {
    const LineIndex& index = *place.lines;
    std::call_once(index.counted, countIndex, place.text, std::cref(index));
    // A place past a NUL byte (a menu line after one) lies beyond the counted text.
    size_t block = static_cast<size_t>(place.at - place.text) / kLineIndexBlock;
    if (block >= index.blocks.size()) block = index.blocks.size() - 1;
    *lineFeeds = index.blocks[block].lineFeeds;
    *charsInLine = index.blocks[block].charsInLine;
    from = place.text + block * kLineIndexBlock;
  }
  countLines(from, place.at, lineFeeds, charsInLine);
}

// Moves `p` back to the start of its UTF-8 character (not before `limit`, and no more than the
// three bytes a character can have after its first: a text that is not UTF-8 may have any
// number of bytes that look like continuation bytes).
const char* characterStart(const char* p, const char* limit) {
  for (int back = 0; back < 3 && p > limit && isContinuationByte(*p); ++back) --p;
  return p;
}

}  // namespace

std::string placeName(const Place& place) {
  size_t lineFeeds, charsInLine;
  lineAndColumn(place, &lineFeeds, &charsInLine);
  return shownText(place.path) + ":" + std::to_string(lineFeeds + 1) + ":" +
         std::to_string(charsInLine + 1);
}

std::string atLines(const Place& place, bool withSource) {
  std::string lines = "  at " + placeName(place) + "\n";
  if (!withSource) return lines;
  // The line around the place, looked at only as far as it can be shown: a long line costs no
  // more than a short one.
  const char* start = place.at;
  while (start > place.text && start[-1] != '\n' &&
         static_cast<size_t>(place.at - start) <= kShownBytes) {
    --start;
  }
  const bool startFound = start == place.text || start[-1] == '\n';
  const char* end = place.at;
  while (*end && *end != '\n' && static_cast<size_t>(end - place.at) <= kShownBytes) ++end;
  const bool endFound = *end == '\0' || *end == '\n';
  // The CR of a CR LF line end is no part of the line.
  if (endFound) {
    while (end > place.at && end[-1] == '\r') --end;
  }
  // Cut a long line to about kShownBytes around the place, at character boundaries.
  const char* from = start;
  const char* to = end;
  if (!startFound || !endFound || static_cast<size_t>(end - start) > kShownBytes) {
    if (static_cast<size_t>(place.at - start) > kShownBytes / 2) {
      from = characterStart(place.at - kShownBytes / 2, start);
    }
    if (static_cast<size_t>(to - from) > kShownBytes) {
      to = characterStart(from + kShownBytes, place.at);
    }
  }
  std::string before = shownText(std::string(from, place.at));
  std::string source = (from > start ? "..." : "") + before + shownText(std::string(place.at, to)) +
                       (to < end ? "..." : "");
  // The caret stands under the place: a TAB above keeps its width, each other character
  // (an escaped byte is several) takes one column.
  std::string caret = from > start ? "   " : "";
  for (char c : before) {
    if (!isContinuationByte(c)) caret += c == '\t' ? '\t' : ' ';
  }
  return lines + "    " + source + "\n    " + caret + "^\n";
}

std::string whereLines(const std::vector<Place>& chain, bool withSource) {
  if (chain.empty()) return std::string();
  std::string lines = atLines(chain[0], withSource);
  for (size_t i = 1; i < chain.size(); ++i) lines += "  from " + placeName(chain[i]) + "\n";
  return lines;
}
