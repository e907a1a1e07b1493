#include "paths/page_patterns.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

// What listing a folder gave, its entries in byte order of their names.
struct Listing {
  ListOutcome outcome = ListOutcome::Missing;
  std::vector<FolderEntry> entries;
  std::string why;
};

// Lists `folder` with its entries sorted.
Listing listSorted(const FolderLister& list, const std::string& folder) {
  Listing listing;
  listing.outcome = list(folder, &listing.entries, &listing.why);
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return listing;
}

// One search: the pattern, how folders are read, and what was found so far.
struct Search {
  const PathPattern& pattern;
  const FolderLister& list;
  PatternMatcher matcher;
  std::vector<FoundFile>* found;
  std::string* error;
  std::string* reason;
  std::vector<SkippedName>* skipped;
  std::unordered_map<std::string, Listing> listed;  ///< folders listed ahead, by path below
};

// The path below the base of the entry `entry` of the folder `below`.
std::string pathOf(const Search& search, const std::string& below, const FolderEntry& entry) {
  return below.empty() ? entry.name : below + search.pattern.separator + entry.name;
}

// A backslash in a name, which only a POSIX system allows: velmora's paths take it for a
// separator, so the file's path would name another file.
bool holdsBackslash(const FolderEntry& entry) { return entry.name.find('\\') != std::string::npos; }

// Notes that the search passes over the entry `entry` at `path` (below the base).
void skip(Search& search, const FolderEntry& entry, const std::string& path, SkippedName::Why why) {
  if (!search.skipped) return;
  std::string full = search.pattern.base + path;
  search.skipped->push_back(SkippedName{full, full.size() - entry.name.size(), why});
}

// True when the pattern would take the entry `entry` at `path` (a file, or a folder to go into,
// as `folder` says) whose name holds a backslash: as the matcher reads the name, with the
// backslash a separator, or as a name of its own.
bool wouldTakeBackslashName(Search& search, const FolderEntry& entry, const std::string& path,
                            bool folder, const std::vector<NameRange>& links) {
  std::string asOneName = path;
  for (size_t i = path.size() - entry.name.size(); i < path.size(); ++i) {
    if (asOneName[i] == '\\') asOneName[i] = '\x01';
  }
  std::vector<std::string> captures;
  const std::string* texts[] = {&path, &asOneName};
  for (const std::string* text : texts) {
    bool takes = folder ? search.matcher.mayMatchBelow(*text + search.pattern.separator, links)
                        : search.matcher.matches(*text, links, &captures);
    if (takes) return true;
  }
  return false;
}

// True when the search goes into the folder `path` (below the base), an entry of the folder
// `below` whose links to folders are `links`; `links` is then those of `path`.
bool goesInto(Search& search, const std::string& below, const FolderEntry& entry,
              const std::string& path, std::vector<NameRange>* links) {
  if (entry.link) links->push_back({below.empty() ? 0 : below.size() + 1, path.size()});
  return search.matcher.mayMatchBelow(path + search.pattern.separator, *links);
}

// Lists, level by level and each level's folders side by side, every folder the search will go
// into, so that the search itself finds them listed.
void listAhead(Search& search, const SideBySide& sideBySide) {
  struct Folder {
    std::string below;
    std::vector<NameRange> links;
  };
  std::vector<Folder> level{{"", {}}};
  while (!level.empty()) {
    std::vector<Listing> listings(level.size());
    sideBySide(level.size(), [&](size_t i) {
      listings[i] = listSorted(search.list, search.pattern.base + level[i].below);
    });
    std::vector<Folder> next;
    for (size_t i = 0; i < level.size(); ++i) {
      if (listings[i].outcome == ListOutcome::Listed) {
        for (const FolderEntry& entry : listings[i].entries) {
          if (entry.kind != FileKind::Directory || holdsBackslash(entry)) continue;
          Folder inner{pathOf(search, level[i].below, entry), level[i].links};
          if (goesInto(search, level[i].below, entry, inner.below, &inner.links)) {
            next.push_back(std::move(inner));
          }
        }
      }
      search.listed.emplace(level[i].below, std::move(listings[i]));
    }
    level = std::move(next);
  }
}

// Searches the folder `below` (a path below the base, "" for the base itself) whose names that
// are links to folders are `links`. False when a folder cannot be listed.
bool searchFolder(Search& search, const std::string& below, std::vector<NameRange>* links) {
  const std::string folder = search.pattern.base + below;
  Listing listing;
  auto ahead = search.listed.find(below);
  if (ahead != search.listed.end()) {
    listing = std::move(ahead->second);
  } else {
    listing = listSorted(search.list, folder);
  }
  std::vector<FolderEntry>& entries = listing.entries;
  const std::string& why = listing.why;
  switch (listing.outcome) {
    case ListOutcome::Listed:
      break;
    case ListOutcome::Missing:
      return true;  // holds nothing (it may have gone since its folder was listed)
    case ListOutcome::Failed:
      *search.error = "cannot read the folder " + (folder.empty() ? std::string(".") : folder);
      *search.reason = why;
      return false;
  }
  std::vector<std::string> captures;
  for (const FolderEntry& entry : entries) {
    std::string path = pathOf(search, below, entry);
    bool isFolder = entry.kind == FileKind::Directory;
    if (holdsBackslash(entry)) {
      if (wouldTakeBackslashName(search, entry, path, isFolder, *links)) {
        skip(search, entry, path, SkippedName::Why::BackslashInName);
      }
      continue;
    }
    if (!isFolder) {
      if (!search.matcher.matches(path, *links, &captures)) continue;
      if (entry.kind == FileKind::Regular) {
        search.found->push_back({search.pattern.base + path, captures});
      } else {
        skip(search, entry, path, SkippedName::Why::NotAFile);
      }
      continue;
    }
    if (goesInto(search, below, entry, path, links)) {
      bool ok = searchFolder(search, path, links);
      if (entry.link) links->pop_back();
      if (!ok) return false;
      continue;
    }
    if (entry.link) {
      links->pop_back();
      // Passed over only because a '**' would take the link's name.
      if (search.matcher.mayMatchBelow(path + search.pattern.separator, *links)) {
        skip(search, entry, path, SkippedName::Why::LinkToFolder);
      }
    }
  }
  return true;
}

}  // namespace

bool findFiles(const PathPattern& pattern, const FolderLister& list, std::vector<FoundFile>* found,
               std::string* error, std::string* reason, std::vector<SkippedName>* skipped,
               const SideBySide* sideBySide) {
  found->clear();
  if (skipped) skipped->clear();
  Search search{pattern, list, PatternMatcher(pattern), found, error, reason, skipped, {}};
  if (sideBySide) listAhead(search, *sideBySide);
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

// A path as the line's arguments spell it, for comparing two spellings: slashes for either
// separator, without the "./" parts before its first name.
std::string comparable(const std::string& path) {
  std::string plain = path;
  std::replace(plain.begin(), plain.end(), '\\', '/');
  size_t start = 0;
  for (;;) {
    if (plain.compare(start, 2, "./") == 0) {
      start += 2;
    } else if (start < plain.size() && plain[start] == '/' && start > 0) {
      ++start;
    } else {
      break;
    }
  }
  return plain.substr(start);
}

// The files a pattern line writes itself, as its written arguments' patterns name them: a file
// the pattern finds that is one of them is its own output, never one of its pages (it would
// find the outputs of its outputs at the next run, one folder deeper each time).
class OwnOutputs {
 public:
  OwnOutputs(const LineArguments& line, const std::vector<InputPlace>& inputs,
             const InputPlace& place, const std::vector<std::vector<size_t>>& quoted,
             const PathPattern& pattern)
      : input_(line.args[place.arg].substr(place.offset)),
        inputQuoted_(from(quoted[place.arg], place.offset)),
        inputBase_(comparable(pattern.base)) {
    for (size_t arg : line.written) {
      if (arg >= line.args.size() || arg == place.arg) continue;
      size_t offset = std::min(fillOffset(inputs, arg), line.args[arg].size());
      std::string text = line.args[arg].substr(offset);
      std::vector<size_t> stars = from(quoted[arg], offset);
      if (countWildcards(text, stars) <= 0) continue;
      std::unique_ptr<Written> written(new Written);
      std::string error;
      if (!parsePattern(text, stars, &written->pattern, &error)) continue;
      written->base = comparable(written->pattern.base);
      written->matcher.reset(new PatternMatcher(written->pattern));
      // Its folder within the folder the pattern searches: every file there that it names is
      // made by the line, whether or not its source is still there.
      written->within = written->base.compare(0, inputBase_.size(), inputBase_) == 0;
      written_.push_back(std::move(written));
    }
  }

  bool any() const { return !written_.empty(); }

  // True when the line writes `file` (a found file's path, one of `found`, which holds them
  // all comparable) from another file.
  bool writes(const std::string& file, const std::unordered_set<std::string>& found) {
    std::string path = comparable(file);
    for (const std::unique_ptr<Written>& written : written_) {
      if (path.compare(0, written->base.size(), written->base) != 0) continue;
      if (!written->matcher->matches(path.substr(written->base.size()), {}, &captures_)) continue;
      std::string source, error;
      if (!fillWildcards(input_, inputQuoted_, captures_, &source, &error)) continue;
      source = comparable(source);
      if (source == path) continue;  // its own output: the page fails as such
      if (written->within || found.count(source)) return true;
    }
    return false;
  }

 private:
  struct Written {
    PathPattern pattern;
    std::string base;
    std::unique_ptr<PatternMatcher> matcher;
    bool within = false;
  };
  std::string input_;
  std::vector<size_t> inputQuoted_;
  std::string inputBase_;
  std::vector<std::unique_ptr<Written>> written_;
  std::vector<std::string> captures_;
};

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
                       std::vector<FoundPage>* pages, std::string* error, std::string* reason,
                       std::vector<SkippedName>* skipped, const SideBySide* sideBySide) {
  pages->clear();
  if (skipped) skipped->clear();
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
  if (!findFiles(pattern, list, &found, error, reason, skipped, sideBySide)) return false;
  OwnOutputs own(line, inputs, place, quoted, pattern);
  if (own.any() && !found.empty()) {
    std::unordered_set<std::string> all;
    for (const FoundFile& file : found) all.insert(comparable(file.path));
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const FoundFile& file) { return own.writes(file.path, all); }),
                found.end());
  }
  // Each page is made on its own; the first file whose page cannot be made names the error.
  pages->assign(found.size(), FoundPage());
  std::vector<std::string> errors(found.size());
  std::vector<char> failed(found.size(), 0);
  auto makePage = [&](size_t i) {
    const FoundFile& file = found[i];
    FoundPage& page = (*pages)[i];
    page.args = line.args;
    page.file = file.path;
    page.args[place.arg] = patternArg.substr(0, place.offset) + file.path;
    std::string filled;
    for (const Fill& fill : fills) {
      if (!fillWildcards(fill.text, fill.quotedStars, file.captures, &filled, &errors[i])) {
        failed[i] = 1;
        return;
      }
      page.args[fill.arg] = line.args[fill.arg].substr(0, fill.offset) + filled;
    }
  };
  if (sideBySide) {
    (*sideBySide)(found.size(), makePage);
  } else {
    for (size_t i = 0; i < found.size(); ++i) makePage(i);
  }
  for (size_t i = 0; i < found.size(); ++i) {
    if (!failed[i]) continue;
    *error = std::move(errors[i]);
    pages->clear();
    return false;
  }
  return true;
}
