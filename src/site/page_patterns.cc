#include "site/page_patterns.h"

#include <algorithm>

namespace {

// One search: the pattern, how folders are read, and what was found so far.
struct Search {
  const PathPattern& pattern;
  const FolderLister& list;
  PatternMatcher matcher;
  std::vector<FoundFile>* found;
  std::string* error;
  std::string* reason;
};

// Searches the folder `below` (a path below the base, "" for the base itself) whose names that
// are links to folders are `links`. False when a folder cannot be listed.
bool searchFolder(Search& search, const std::string& below, std::vector<NameRange>* links) {
  const std::string folder = search.pattern.base + below;
  std::vector<FolderEntry> entries;
  std::string why;
  switch (search.list(folder, &entries, &why)) {
    case ListOutcome::Listed:
      break;
    case ListOutcome::Missing:
      return true;  // holds nothing (it may have gone since its folder was listed)
    case ListOutcome::Failed:
      *search.error = "cannot read the folder " + (folder.empty() ? std::string(".") : folder);
      *search.reason = why;
      return false;
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  std::vector<std::string> captures;
  for (const FolderEntry& entry : entries) {
    size_t nameAt = below.empty() ? 0 : below.size() + 1;
    std::string path = below.empty() ? entry.name : below + search.pattern.separator + entry.name;
    if (entry.kind != FileKind::Directory) {
      if (search.matcher.matches(path, *links, &captures)) {
        search.found->push_back({search.pattern.base + path, captures});
      }
      continue;
    }
    if (entry.link) links->push_back({nameAt, path.size()});
    bool ok = !search.matcher.mayMatchBelow(path + search.pattern.separator, *links) ||
              searchFolder(search, path, links);
    if (entry.link) links->pop_back();
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool findFiles(const PathPattern& pattern, const FolderLister& list, std::vector<FoundFile>* found,
               std::string* error, std::string* reason) {
  found->clear();
  Search search{pattern, list, PatternMatcher(pattern), found, error, reason};
  std::vector<NameRange> links;
  return searchFolder(search, "", &links);
}

namespace {

// The offsets of the quoted '*' of every argument, each list sorted.
std::vector<std::vector<size_t>> quotedStarsByArgument(const LineArguments& line) {
  std::vector<std::vector<size_t>> byArgument(line.args.size());
  for (const auto& star : line.quotedStars) {
    if (star.first < byArgument.size()) byArgument[star.first].push_back(star.second);
  }
  for (auto& offsets : byArgument) std::sort(offsets.begin(), offsets.end());
  return byArgument;
}

// The quoted '*' of a part of an argument that begins at `offset`, counted from there.
std::vector<size_t> from(const std::vector<size_t>& offsets, size_t offset) {
  std::vector<size_t> shifted;
  for (size_t o : offsets) {
    if (o >= offset) shifted.push_back(o - offset);
  }
  return shifted;
}

// Where the part of argument `arg` that takes wildcards begins: an input's path, or all of it.
size_t fillOffset(const std::vector<InputPlace>& inputs, size_t arg) {
  for (const InputPlace& input : inputs) {
    if (input.arg == arg) return input.offset;
  }
  return 0;
}

}  // namespace

bool findPatternPlace(const LineArguments& line, const std::vector<InputPlace>& inputs,
                      InputPlace* place) {
  std::vector<std::vector<size_t>> quoted = quotedStarsByArgument(line);
  for (const InputPlace& input : inputs) {
    if (input.arg >= line.args.size() || input.offset > line.args[input.arg].size()) continue;
    if (holdsWildcard(line.args[input.arg].substr(input.offset),
                      from(quoted[input.arg], input.offset))) {
      *place = input;
      return true;
    }
  }
  return false;
}

bool expandPatternLine(const LineArguments& line, const std::vector<InputPlace>& inputs,
                       const InputPlace& place, const FolderLister& list,
                       std::vector<FoundPage>* pages, std::string* error, std::string* reason) {
  pages->clear();
  std::vector<std::vector<size_t>> quoted = quotedStarsByArgument(line);
  const std::string& patternArg = line.args.at(place.arg);
  std::string patternText = patternArg.substr(place.offset);
  PathPattern pattern;
  if (!parsePattern(patternText, from(quoted[place.arg], place.offset), &pattern, error)) {
    return false;
  }
  // The part of every other argument that takes wildcards, and its quoted '*'. Each of its
  // wildcards must have one of the pattern's to stand for: checked once for the line.
  struct Fill {
    size_t arg;
    size_t offset;
    std::string text;
    std::vector<size_t> quotedStars;
  };
  std::vector<Fill> fills;
  for (size_t arg = 0; arg < line.args.size(); ++arg) {
    if (arg == place.arg) continue;
    size_t offset = std::min(fillOffset(inputs, arg), line.args[arg].size());
    Fill fill{arg, offset, line.args[arg].substr(offset), from(quoted[arg], offset)};
    int count = countWildcards(fill.text, fill.quotedStars);
    if (count == 0) continue;
    if (count < 0 || static_cast<size_t>(count) > pattern.wildcards) {
      *error = count < 0 ? "three '*' in a row in " + line.args[arg]
                         : line.args[arg] + " holds " + std::to_string(count) +
                               " wildcards, more than the pattern " + patternText + " (" +
                               std::to_string(pattern.wildcards) + ")";
      return false;
    }
    fills.push_back(std::move(fill));
  }
  std::vector<FoundFile> found;
  if (!findFiles(pattern, list, &found, error, reason)) return false;
  pages->reserve(found.size());
  std::string filled;
  for (const FoundFile& file : found) {
    FoundPage page{line.args, file.path};
    page.args[place.arg] = patternArg.substr(0, place.offset) + file.path;
    for (const Fill& fill : fills) {
      if (!fillWildcards(fill.text, fill.quotedStars, file.captures, &filled, error)) return false;
      page.args[fill.arg] = line.args[fill.arg].substr(0, fill.offset) + filled;
    }
    pages->push_back(std::move(page));
  }
  return true;
}
