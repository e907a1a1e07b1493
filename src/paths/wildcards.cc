#include "paths/wildcards.h"

#include <algorithm>

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isQuoted(const std::vector<size_t>& quotedStars, size_t offset) {
  return std::binary_search(quotedStars.begin(), quotedStars.end(), offset);
}

// The number of '*' in a row from `at` that are wildcards (none when the first is quoted).
size_t starRun(const std::string& text, const std::vector<size_t>& quotedStars, size_t at) {
  size_t end = at;
  while (end < text.size() && text[end] == '*' && !isQuoted(quotedStars, end)) ++end;
  return end - at;
}

bool startsName(const std::string& text, size_t at) { return at == 0 || isSeparator(text[at - 1]); }

std::string threeStars(const std::string& text) {
  return "three '*' in a row in " + text + " (write '*' for a part of a name, '**' for folders)";
}

}  // namespace

bool holdsWildcard(const std::string& text, const std::vector<size_t>& quotedStars) {
  for (size_t at = text.find('*'); at != std::string::npos; at = text.find('*', at + 1)) {
    if (!isQuoted(quotedStars, at)) return true;
  }
  return false;
}

int countWildcards(const std::string& text, const std::vector<size_t>& quotedStars) {
  int count = 0;
  for (size_t at = 0; at < text.size();) {
    size_t run = starRun(text, quotedStars, at);
    if (run == 0) {
      ++at;
      continue;
    }
    if (run > 2) return -1;
    ++count;
    at += run;
  }
  return count;
}

bool parsePattern(const std::string& text, const std::vector<size_t>& quotedStars,
                  PathPattern* pattern, std::string* error) {
  *pattern = PathPattern();
  std::string::size_type separator = text.find_first_of("\\/");
  if (separator != std::string::npos) pattern->separator = text[separator];
  // The base ends before the name that holds the first wildcard.
  size_t first = 0;
  while (first < text.size() && (text[first] != '*' || isQuoted(quotedStars, first))) ++first;
  size_t begin = first;
  while (begin > 0 && !isSeparator(text[begin - 1])) --begin;
  pattern->base = text.substr(0, begin);
  std::vector<PatternPiece>& pieces = pattern->pieces;
  for (size_t at = begin; at < text.size();) {
    char c = text[at];
    size_t run = starRun(text, quotedStars, at);
    if (isSeparator(c)) {
      if (pieces.empty() || pieces.back().kind != PieceKind::Separator) {
        pieces.push_back({PieceKind::Separator, "", false});
      }
      ++at;
    } else if (run > 2) {
      *error = threeStars(text);
      return false;
    } else if (run == 2 && startsName(text, at) && at + 2 < text.size() &&
               isSeparator(text[at + 2])) {
      pieces.push_back({PieceKind::FolderStars, "", false});
      at += 3;
      while (at < text.size() && isSeparator(text[at])) ++at;
      ++pattern->wildcards;
    } else if (run > 0) {
      pieces.push_back({run == 2 ? PieceKind::Stars : PieceKind::Star, "", false});
      at += run;
      ++pattern->wildcards;
    } else {
      if (pieces.empty() || pieces.back().kind != PieceKind::Text) {
        pieces.push_back({PieceKind::Text, "", startsName(text, at)});
      }
      pieces.back().text += c;
      ++at;
    }
  }
  return true;
}

PatternMatcher::PatternMatcher(const PathPattern& pattern) : pattern_(pattern) {
  size_t count = 0;
  for (const PatternPiece& piece : pattern.pieces) {
    bool wild = piece.kind != PieceKind::Text && piece.kind != PieceKind::Separator;
    wildcardOf_.push_back(wild ? count++ : 0);
  }
}

bool PatternMatcher::matches(const std::string& path, const std::vector<NameRange>& links,
                             std::vector<std::string>* captures) {
  if (!start(path, links, false)) return false;
  captures->clear();
  for (const auto& taken : taken_) {
    captures->push_back(path.substr(taken.first, taken.second - taken.first));
  }
  return true;
}

bool PatternMatcher::mayMatchBelow(const std::string& folder, const std::vector<NameRange>& links) {
  return start(folder, links, true);
}

bool PatternMatcher::start(const std::string& text, const std::vector<NameRange>& links,
                           bool partial) {
  text_ = &text;
  links_ = &links;
  partial_ = partial;
  failed_.assign((pattern_.pieces.size() + 1) * (text.size() + 1), 0);
  taken_.assign(pattern_.wildcards, {0, 0});
  return step(0, 0);
}

// True when a wildcard may take the byte at `at`: never a '.' that begins a name, a separator
// only across names, and nothing of a link's name across names.
bool PatternMatcher::mayTake(size_t at, bool acrossNames) const {
  const std::string& text = *text_;
  if (at >= text.size()) return false;
  if (isSeparator(text[at])) return acrossNames;
  if (text[at] == '.' && startsName(text, at)) return false;
  if (acrossNames) {
    for (const NameRange& link : *links_) {
      if (at >= link.first && at < link.second) return false;
    }
  }
  return true;
}

bool PatternMatcher::step(size_t piece, size_t at) {
  const std::string& text = *text_;
  const std::vector<PatternPiece>& pieces = pattern_.pieces;
  // Below a folder anything may still follow; a whole path must end with the pattern.
  if (partial_ && at == text.size()) return piece < pieces.size();
  if (piece == pieces.size()) return !partial_ && at == text.size();
  char& failed = failed_[piece * (text.size() + 1) + at];
  if (failed) return false;
  const PatternPiece& p = pieces[piece];
  bool matched = false;
  switch (p.kind) {
    case PieceKind::Text:
      // A '.' that begins a name is matched only by one that begins the pattern's name.
      matched = text.compare(at, p.text.size(), p.text) == 0 &&
                !(p.text[0] == '.' && startsName(text, at) && !p.startsName) &&
                step(piece + 1, at + p.text.size());
      break;
    case PieceKind::Separator:
      matched = at < text.size() && isSeparator(text[at]) && step(piece + 1, at + 1);
      break;
    case PieceKind::Star:
    case PieceKind::Stars: {
      bool across = p.kind == PieceKind::Stars;
      std::pair<size_t, size_t>& taken = taken_[wildcardOf_[piece]];
      for (size_t end = at;; ++end) {
        taken = {at, end};
        if (step(piece + 1, end)) {
          matched = true;
          break;
        }
        // Below a folder, a '**' that took it all may take names below it as well.
        if (partial_ && across && end == text.size()) {
          matched = true;
          break;
        }
        if (!mayTake(end, across)) break;
      }
      break;
    }
    case PieceKind::FolderStars: {
      // None, one or more whole folders, each with its separator.
      std::pair<size_t, size_t>& taken = taken_[wildcardOf_[piece]];
      for (size_t end = at;;) {
        taken = {at, end > at ? end - 1 : at};
        if (step(piece + 1, end)) {
          matched = true;
          break;
        }
        size_t next = end;
        while (next < text.size() && !isSeparator(text[next]) && mayTake(next, true)) ++next;
        if (next == end || next >= text.size() || !isSeparator(text[next])) break;
        end = next + 1;
      }
      break;
    }
  }
  if (!matched) failed = 1;
  return matched;
}

bool fillWildcards(const std::string& text, const std::vector<size_t>& quotedStars,
                   const std::vector<std::string>& captures, std::string* filled,
                   std::string* error) {
  filled->clear();
  size_t used = 0;
  for (size_t at = 0; at < text.size();) {
    size_t run = starRun(text, quotedStars, at);
    if (run == 0) {
      *filled += text[at++];
      continue;
    }
    if (run > 2) {
      *error = threeStars(text);
      return false;
    }
    if (used == captures.size()) {
      *error =
          text + " holds more wildcards than the pattern (" + std::to_string(captures.size()) + ")";
      return false;
    }
    const std::string& capture = captures[used++];
    // What a '**' took from the middle of a name ("en**.html" on en/index.html) begins with
    // the separator after that name: at the start of a name it is left out, so that no
    // separator doubles and a relative path stays relative.
    size_t from = 0;
    if (startsName(text, at)) {
      while (from < capture.size() && isSeparator(capture[from])) ++from;
    }
    // A wildcard that is a whole folder's name and takes nothing names no folder: its
    // separators go too, so that `*/x.html` filled with nothing is `x.html`, never `/x.html`.
    bool folderLevel =
        startsName(text, at) && at + run < text.size() && isSeparator(text[at + run]);
    at += run;
    if (folderLevel && from == capture.size()) {
      while (at < text.size() && isSeparator(text[at])) ++at;  // no folder: no separators either
    } else {
      filled->append(capture, from, std::string::npos);
    }
  }
  return true;
}
