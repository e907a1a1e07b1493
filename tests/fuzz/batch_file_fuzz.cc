// Fuzzes the batch file's text and its pattern lines: the input is the batch's text, and after
// a form feed, optionally, more files for the site's tree, one path a line (a folder where it
// ends in '/'). The lines are split, each line's arguments are checked against the line read
// back from them, and the pattern lines are expanded over a small fake site, in which folders
// named "link..." are links and a folder named "locked" (which only an input adds, as any
// '**' from the top would meet it) cannot be listed. Every page a pattern
// gives must be a file of the tree, in a folder the search said it listed; listing the folders
// of a level side by side, in another order, must give the same pages; a relative path filled
// in with what a relative pattern found must stay relative.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "batch/batch_patterns.h"
#include "fuzz_harness.h"

namespace {

// The arguments a line holds filled in, and where a '*' was written inside quotes.
const std::vector<std::string>& argsOf(const BatchLine& line) {
  static const std::vector<std::string> kNone;
  return line.extra ? line.extra->args : kNone;
}

const std::vector<std::pair<size_t, size_t>>& quotedOf(const BatchLine& line) {
  static const std::vector<std::pair<size_t, size_t>> kNone;
  return line.extra ? line.extra->quotedStars : kNone;
}

const char* const kTree[] = {
    "index.html",
    "site.menu",
    "templates/page.tpl",
    "pages/index.html",
    "pages/about.html",
    "pages/a-b-c.html",
    "pages/.draft.html",
    "pages/notes.md",
    "pages/en/index.html",
    "pages/en/hikes/easy.html",
    "pages/en/hikes/hard.html",
    "pages/de/index.de.html",
    "pages/.git/config",
    "pages/link/x.html",
    "pages/with space.html",
    "content/c1.html",
    "content/c2.txt",
};

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The fake's listing, with links and a folder that cannot be listed.
ListOutcome listTree(MemoryFileSystem& files, const std::string& folder,
                     std::vector<FolderEntry>* entries, std::string* reason) {
  std::string name = folder;
  while (!name.empty() && isSeparator(name.back())) name.pop_back();
  std::string::size_type slash = name.find_last_of("/\\");
  if (name.substr(slash == std::string::npos ? 0 : slash + 1) == "locked") {
    *reason = "Permission denied";
    return ListOutcome::Failed;
  }
  ListOutcome outcome = files.listFolder(folder, entries, reason);
  for (FolderEntry& entry : *entries) entry.link = entry.name.compare(0, 4, "link") == 0;
  return outcome;
}

// The folder of `path` as a search names the folders it lists: without a final separator.
std::string folderOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  while (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
  return folder;
}

// True when the tree has a file (not a folder) at `path`.
bool isFileOfTree(MemoryFileSystem& files, const std::string& path) {
  std::vector<FolderEntry> entries;
  std::string reason;
  std::string::size_type slash = path.find_last_of("/\\");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  if (files.listFolder(folder, &entries, &reason) != ListOutcome::Listed) return false;
  for (const FolderEntry& entry : entries) {
    if (entry.name == name) return entry.kind != FileKind::Directory;
  }
  return false;
}

// The line's arguments read back: each in quotes, so every '*' in them is a quoted one.
void checkReadBack(const BatchLine& line) {
  std::string text;
  std::vector<std::pair<size_t, size_t>> stars;
  for (size_t i = 0; i < argsOf(line).size(); ++i) {
    const std::string& arg = argsOf(line)[i];
    if (arg.find('"') != std::string::npos || arg.find('\0') != std::string::npos) abort();
    text += (i ? " \"" : "\"") + arg + "\"";
    for (size_t at = arg.find('*'); at != std::string::npos; at = arg.find('*', at + 1)) {
      stars.emplace_back(i, at);
    }
  }
  for (const auto& star : quotedOf(line)) {
    if (star.first >= argsOf(line).size() || argsOf(line)[star.first][star.second] != '*') abort();
  }
  if (!std::is_sorted(quotedOf(line).begin(), quotedOf(line).end())) abort();
  std::vector<std::string> args;
  std::vector<std::pair<size_t, size_t>> quotedStars;
  std::string error;
  if (!splitBatchLine(text, &args, &error, &quotedStars)) abort();
  if (args != argsOf(line) || quotedStars != stars) abort();
}

void checkLines(const std::string& text, const std::vector<BatchLine>& lines) {
  size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  size_t last = 0;
  for (const BatchLine& line : lines) {
    if (line.number <= last || line.number > count) abort();
    last = line.number;
    if (line.error().empty()) {
      checkReadBack(line);
    } else if (!argsOf(line).empty() && line.error().find("NUL") != std::string::npos) {
      abort();  // a line with a NUL byte is not split at all
    }
  }
}

struct Expansion {
  std::vector<BatchLine> lines;
  std::vector<PatternSearch> searches;
  size_t warnings = 0;
};

Expansion expand(const std::vector<BatchLine>& lines, const FolderLister& list,
                 const SideBySide* sideBySide) {
  Expansion expansion;
  Messages messages;
  messages.direct = false;
  expansion.lines =
      expandPatternLines(lines, "site.batch", list, messages, &expansion.searches, sideBySide);
  for (const MessageChunk& chunk : messages.chunks) {
    // The warnings of patterns that match nothing (a skipped name has a warning of its own,
    // whose pattern, shown in it, may hold the same words).
    std::string first = chunk.text.substr(0, chunk.text.find('\n'));
    const std::string unmatched = " matches no file";
    if (first.compare(0, 17, "Warning: pattern ") == 0 && first.size() >= unmatched.size() &&
        first.compare(first.size() - unmatched.size(), unmatched.size(), unmatched) == 0) {
      ++expansion.warnings;
    }
  }
  return expansion;
}

bool sameLines(const std::vector<BatchLine>& a, const std::vector<BatchLine>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].number != b[i].number || argsOf(a[i]) != argsOf(b[i]) ||
        a[i].error() != b[i].error()) {
      return false;
    }
  }
  return true;
}

// The same searches; their folders too, but where a folder could not be listed: one search
// stops there, the other has listed that folder's level already.
bool sameSearches(const Expansion& a, const Expansion& b) {
  if (a.searches.size() != b.searches.size()) return false;
  for (size_t i = 0; i < a.searches.size(); ++i) {
    const PatternSearch& one = a.searches[i];
    const PatternSearch& other = b.searches[i];
    if (one.line != other.line || one.pattern != other.pattern) return false;
    bool failed = std::any_of(a.lines.begin(), a.lines.end(), [&](const BatchLine& line) {
      return line.number == one.line && !line.error().empty();
    });
    if (!failed && one.folders != other.folders) return false;
  }
  return true;
}

// Checks what the pattern lines became: each line's pages are together, in the line's place.
void checkExpansion(MemoryFileSystem& files, const std::vector<BatchLine>& lines,
                    const Expansion& expansion) {
  size_t at = 0, searched = 0, unmatched = 0;
  for (const BatchLine& line : lines) {
    InputPlace place{0, 0};
    bool pattern =
        line.error().empty() && findPatternPlace(LineArguments{argsOf(line), quotedOf(line), {}},
                                                 inputPlaces(argsOf(line)), &place);
    if (!pattern) {
      // A line without a pattern stays as it is.
      if (at == expansion.lines.size() || expansion.lines[at].number != line.number ||
          argsOf(expansion.lines[at]) != argsOf(line) ||
          expansion.lines[at].error() != line.error()) {
        abort();
      }
      ++at;
      continue;
    }
    if (searched == expansion.searches.size()) abort();
    const PatternSearch& search = expansion.searches[searched++];
    if (search.line != line.number ||
        search.pattern != argsOf(line)[place.arg].substr(place.offset))
      abort();
    if (!std::is_sorted(search.folders.begin(), search.folders.end())) abort();
    size_t pages = 0;
    for (; at < expansion.lines.size() && expansion.lines[at].number == line.number; ++at) {
      const BatchLine& page = expansion.lines[at];
      ++pages;
      if (!page.error().empty()) {
        if (pages != 1 || argsOf(page) != argsOf(line)) abort();  // the line itself, with its error
        continue;
      }
      if (argsOf(page).size() != argsOf(line).size()) abort();
      const std::string& arg = argsOf(page)[place.arg];
      if (arg.compare(0, place.offset, argsOf(line)[place.arg], 0, place.offset) != 0) abort();
      std::string file = arg.substr(place.offset);
      if (!isFileOfTree(files, file)) abort();
      // What a relative pattern found fills the line's relative paths in as relative ones.
      for (size_t i = 0; i < argsOf(line).size(); ++i) {
        const std::string& given = argsOf(line)[i];
        bool relative = !given.empty() && !isSeparator(given[0]);
        if (relative && !argsOf(page)[i].empty() && isSeparator(argsOf(page)[i][0]) &&
            !isSeparator(file[0])) {
          abort();
        }
      }
      if (!std::binary_search(search.folders.begin(), search.folders.end(), folderOf(file))) {
        abort();
      }
    }
    if (pages == 0) ++unmatched;
  }
  if (at != expansion.lines.size() || searched != expansion.searches.size()) abort();
  if (unmatched != expansion.warnings) abort();  // a warning for each pattern without a page
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = splitInput(data, size, '\f', 2);
  parts.resize(2);
  const std::string& text = parts[0];
  MemoryFileSystem files;
  for (const char* path : kTree) files.addFile(path, "x");
  files.addFolder("pages/empty");
  for (size_t start = 0; start < parts[1].size();) {
    size_t end = std::min(parts[1].find('\n', start), parts[1].size());
    std::string path = parts[1].substr(start, end - start);
    start = end + 1;
    if (path.empty()) continue;
    if (isSeparator(path.back())) {
      files.addFolder(path);
    } else {
      files.addFile(path, "x");
    }
  }

  std::vector<BatchLine> lines = parseBatchText(text);
  // Each line's arguments, as they are split when asked for, held by the line for the checks.
  for (BatchLine& line : lines) {
    if (!line.error().empty()) continue;
    std::vector<std::pair<size_t, size_t>> quotedStars;
    std::vector<std::string> args = lineArguments(line, &quotedStars);
    line = filledInLine(line.number, std::move(args), std::move(quotedStars));
  }
  checkLines(text, lines);

  FolderLister list = [&](const std::string& folder, std::vector<FolderEntry>* entries,
                          std::string* reason) { return listTree(files, folder, entries, reason); };
  Expansion expansion = expand(lines, list, nullptr);
  checkExpansion(files, lines, expansion);
  // The folders of a level listed last to first, as threads may list them.
  SideBySide backwards = [](size_t count, const std::function<void(size_t)>& job) {
    for (size_t i = count; i-- > 0;) job(i);
  };
  Expansion again = expand(lines, list, &backwards);
  if (!sameLines(expansion.lines, again.lines) || !sameSearches(expansion, again) ||
      expansion.warnings != again.warnings) {
    abort();
  }
  return 0;
}
