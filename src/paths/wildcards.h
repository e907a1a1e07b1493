// The wildcards of a path pattern: how a pattern is read, which paths it matches with what each
// wildcard took, and how an argument's wildcards are filled in with what they took.
//   *     any part of one name, none included (never a separator);
//   **    any part of a path, separators included: "pages/**.html" takes "en/hikes/easy"
//         from pages/en/hikes/easy.html, and "index" from pages/index.html;
//   **/   a '**' that is a whole name of the pattern (after a separator or at its start, with a
//         separator after it): any number of whole folders, none included. It takes them
//         without their last separator ("pages/**/*.html": "en/hikes" and "easy", or "" and
//         "index"), and where it takes none, a '**/' filled in elsewhere leaves out its
//         separator too ("out/**/*.html" gives out/index.html, not out//index.html).
//         What a '**' after a name's text took begins with a separator ("/index" from
//         en/index.html for "en**.html"), left out where it fills in a name's start.
// Either separator matches either. Names compare byte for byte (on Windows too). No wildcard
// takes a '.' that begins a name: such a name is matched only by a '.' written at the start of
// the pattern's own name ("*.html" and "**.html" skip .draft.html and .git/, ".*" takes .keep).
// "." and ".." after the first wildcard match nothing (a folder's listing holds neither). Where a
// path can be matched in more than one way, each wildcard takes as little as it can, the first
// one first ("*-*.html" on a-b-c.html: "a" and "b-c"). Three '*' in a row are an error; a '*'
// written in quotes in a batch line stands for itself.
#ifndef VELMORA_PATHS_WILDCARDS_H_
#define VELMORA_PATHS_WILDCARDS_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

/// One piece of a pattern below its base folder.
enum class PieceKind {
  Text,         ///< bytes matched as they are (no separator among them)
  Separator,    ///< '\' or '/', matching either
  Star,         ///< '*'
  Stars,        ///< '**'
  FolderStars,  ///< '**' and the separator after it, at the start of a name
};

struct PatternPiece {
  PieceKind kind;
  std::string text;         ///< for Text
  bool startsName = false;  ///< Text that begins a name of the pattern
};

/// A pattern, split where its first wildcard's name begins.
struct PathPattern {
  std::string base;  ///< the folders before that name, as written, with their last separator
  std::vector<PatternPiece> pieces;  ///< the rest, matched against paths below `base`
  size_t wildcards = 0;
  char separator = '\\';  ///< what joins names below `base`: the first separator written
};

/// The bytes [first, last) of a path below the base that are the name of a link to a folder.
using NameRange = std::pair<size_t, size_t>;

/// True when `text` holds a '*' whose offset is not in `quotedStars` (sorted).
bool holdsWildcard(const std::string& text, const std::vector<size_t>& quotedStars);

/// The number of wildcards in `text`, '**' counting once; -1 for three '*' in a row.
int countWildcards(const std::string& text, const std::vector<size_t>& quotedStars);

/// Reads `text` as a pattern; false with `error` set for three '*' in a row.
bool parsePattern(const std::string& text, const std::vector<size_t>& quotedStars,
                  PathPattern* pattern, std::string* error);

/// Tries to match patterns against paths below a base; keeps its working memory between tries.
class PatternMatcher {
 public:
  explicit PatternMatcher(const PathPattern& pattern);

  /// Matches the file `path` (names joined by the pattern's separator). On success `captures`
  /// holds what each wildcard took, in order ('**/' without its final separator). No '**'
  /// takes a byte of the names in `links`.
  bool matches(const std::string& path, const std::vector<NameRange>& links,
               std::vector<std::string>* captures);

  /// True when a file below the folder `folder` (a path ending in a separator) may match: the
  /// walk goes into the folder only then.
  bool mayMatchBelow(const std::string& folder, const std::vector<NameRange>& links);

 private:
  bool start(const std::string& text, const std::vector<NameRange>& links, bool partial);
  bool step(size_t piece, size_t at);
  bool mayTake(size_t at, bool acrossNames) const;

  const PathPattern& pattern_;
  const std::string* text_ = nullptr;
  const std::vector<NameRange>* links_ = nullptr;
  bool partial_ = false;
  std::vector<char> failed_;                      // (piece, offset) pairs known not to match
  std::vector<std::pair<size_t, size_t>> taken_;  // what each wildcard took, by offsets
  std::vector<size_t> wildcardOf_;                // each piece's wildcard number
};

/// `text` with its wildcards (those not in `quotedStars`) replaced, in order, by `captures`. A
/// '**/' at the start of a name whose capture is empty goes with its separator ("out/**/x"
/// gives "out/x"). False with `error` set when `text` holds more wildcards than `captures`, or
/// three '*' in a row.
bool fillWildcards(const std::string& text, const std::vector<size_t>& quotedStars,
                   const std::vector<std::string>& captures, std::string* filled,
                   std::string* error);

#endif  // VELMORA_PATHS_WILDCARDS_H_
