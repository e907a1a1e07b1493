// Places in files for messages: "PATH:LINE:COLUMN", the source line with a caret under the
// place, and the chain of tags that led to a file. Lines and columns are worked out only when a
// message is written, so a page without errors or warnings pays nothing for them; a text's
// line index makes them cost one pass over the text however many messages it has.
#ifndef VELMORA_TEXT_LOCATION_H_
#define VELMORA_TEXT_LOCATION_H_

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

/// Where the lines of one text are, counted in one pass when a message first needs a place in
/// it. It may be shared by threads: the pass is made once (under its once-flag), and what it
/// counted is only read afterwards.
struct LineIndex {
  struct Block {
    size_t lineFeeds;    ///< line feeds before the block
    size_t charsInLine;  ///< characters of the block's line before the block
  };
  mutable std::once_flag counted;
  mutable std::vector<Block> blocks;  ///< one for every 1,024 bytes of the text
};

/// A position in a file's text.
struct Place {
  std::string path;            ///< the file, as messages show it
  const char* text = nullptr;  ///< the file's first byte (the text ends at a NUL byte)
  const char* at = nullptr;    ///< the position; null when there is no place
  /// The text's line index (FileData::lines for a file's text); without one, every place is
  /// counted from the start of the text.
  const LineIndex* lines = nullptr;
};

/// "PATH:LINE:COLUMN": LINE counts line feeds, COLUMN UTF-8 characters (bytes that are not
/// continuation bytes), both from 1.
std::string placeName(const Place& place);

/// "  at PATH:LINE:COLUMN\n", and with `withSource` the line itself (a CR at its end removed,
/// cut to about 100 bytes around the place at character boundaries, control bytes escaped) and
/// a caret under the place, each indented by 4 blanks.
std::string atLines(const Place& place, bool withSource);

/// Where a mistake is and how its file was reached: the atLines of `chain[0]`, then a
/// "  from PATH:LINE:COLUMN" line for each further place, each the tag that led to the file of
/// the place before it. Empty for an empty chain.
std::string whereLines(const std::vector<Place>& chain, bool withSource);

#endif  // VELMORA_TEXT_LOCATION_H_
