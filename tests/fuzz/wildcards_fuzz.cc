// Fuzzes the wildcards of a path pattern: the input is a pattern, written as a batch line's
// first argument (so that a '*' in quotes stands for itself), and after it, each after a form
// feed, paths below the pattern's base to match. What a match's wildcards took must fill the
// pattern back to the path, a '*' must take no separator and no wildcard a '.' that begins a
// name, every folder above a matched path must be one the walk goes into, a link to a folder
// may only take matches away, and a matcher that matched other paths before must match as a
// new one does.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "fuzz_harness.h"
#include "paths/wildcards.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The path with either separator as '/', a run of them as one: how a file system reads it.
std::string normalPath(const std::string& path) {
  std::string normal;
  for (char c : path) {
    if (!isSeparator(c)) {
      normal += c;
    } else if (normal.empty() || normal.back() != '/') {
      normal += '/';
    }
  }
  return normal;
}

// True for a path that a walk can meet: names, none of them empty, joined by separators.
bool isWalkedPath(const std::string& path) {
  if (path.empty() || isSeparator(path.front()) || isSeparator(path.back())) return false;
  for (size_t at = 1; at < path.size(); ++at) {
    if (isSeparator(path[at]) && isSeparator(path[at - 1])) return false;
  }
  return true;
}

void checkCaptures(const PathPattern& pattern, const std::vector<std::string>& captures) {
  if (captures.size() != pattern.wildcards) abort();
  size_t wildcard = 0;
  for (const PatternPiece& piece : pattern.pieces) {
    if (piece.kind == PieceKind::Text || piece.kind == PieceKind::Separator) continue;
    const std::string& taken = captures[wildcard++];
    if (piece.kind == PieceKind::Star && taken.find_first_of("/\\") != std::string::npos) abort();
    for (size_t at = 1; at < taken.size(); ++at) {
      if (taken[at] == '.' && isSeparator(taken[at - 1])) abort();
    }
    if (piece.kind == PieceKind::FolderStars && !taken.empty() && isSeparator(taken.back())) {
      abort();  // whole folders, without their last separator
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = splitInput(data, size, '\f', static_cast<size_t>(-1));
  std::string text = parts[0];
  std::vector<size_t> quoted;
  std::vector<std::string> args;
  std::vector<std::pair<size_t, size_t>> quotedStars;
  std::string error;
  if (splitBatchLine(parts[0], &args, &error, &quotedStars) && !args.empty()) {
    text = args[0];
    for (const auto& star : quotedStars) {
      if (star.first == 0) quoted.push_back(star.second);
    }
  }

  int count = countWildcards(text, quoted);
  PathPattern pattern;
  bool parsed = parsePattern(text, quoted, &pattern, &error);
  if (parsed != (count >= 0) || holdsWildcard(text, quoted) != (count != 0)) abort();
  if (!parsed) return 0;
  if (pattern.wildcards != static_cast<size_t>(count)) abort();
  if (text.compare(0, pattern.base.size(), pattern.base) != 0) abort();

  PatternMatcher reused(pattern);
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& path = parts[i];
    std::vector<std::string> captures;
    bool matched = reused.matches(path, {}, &captures);
    PatternMatcher fresh(pattern);
    std::vector<std::string> again;
    if (fresh.matches(path, {}, &again) != matched || again != captures) abort();
    // The path's first folder as a link to a folder.
    std::string::size_type first = path.find_first_of("/\\");
    if (first != std::string::npos) {
      std::vector<NameRange> links = {{0, first}};
      if (fresh.matches(path, links, &again) && !matched) abort();
      if (fresh.mayMatchBelow(path.substr(0, first + 1), links) &&
          !fresh.mayMatchBelow(path.substr(0, first + 1), {})) {
        abort();
      }
    }
    if (!matched) continue;
    checkCaptures(pattern, captures);
    // A walk meets only paths of names joined by single separators.
    if (!isWalkedPath(path)) continue;
    std::string filled;
    if (!fillWildcards(text, quoted, captures, &filled, &error)) abort();
    if (normalPath(filled) != normalPath(pattern.base + path)) abort();
    for (size_t at = path.find_first_of("/\\"); at != std::string::npos;
         at = path.find_first_of("/\\", at + 1)) {
      if (!fresh.mayMatchBelow(path.substr(0, at + 1), {})) abort();
    }
  }
  return 0;
}
