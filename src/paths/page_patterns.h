// Pages found by pattern: a batch line whose input path holds a wildcard stands for one page per
// file the pattern matches, with the wildcards of the line's other arguments filled in with what
// the pattern's wildcards took there (see paths/wildcards.h for what they match). The folders
// are read through a lister, so that tests can give a tree of their own.
#ifndef VELMORA_PATHS_PAGE_PATTERNS_H_
#define VELMORA_PATHS_PAGE_PATTERNS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "paths/wildcards.h"
#include "platform/file_system.h"

/// Lists a folder as FileSystem::listFolder does (which is what the batch passes).
using FolderLister = std::function<ListOutcome(
    const std::string& folder, std::vector<FolderEntry>* entries, std::string* reason)>;

/// Runs `job(i)` for every `i` below `count`, side by side where it can, and returns when every
/// call has returned (the batch passes its threads). Where it is given, the folders of a level
/// are listed side by side (the lister is then called from several threads at once) and the
/// pages are made so; what is found is the same, in the same order.
using SideBySide = std::function<void(size_t count, const std::function<void(size_t i)>& job)>;

/// A file that a pattern matched: its path (the pattern's base and the names below it, joined
/// by the pattern's separator) and what each wildcard took.
struct FoundFile {
  std::string path;
  std::vector<std::string> captures;
};

/// A name that the pattern would take but that gives no page, and why.
struct SkippedName {
  enum class Why {
    NotAFile,         ///< a FIFO, a socket, a device or a link that leads nowhere
    BackslashInName,  ///< a name that holds a backslash, which velmora reads as a separator
    LinkToFolder,     ///< a link to a folder, which only a '**' would have gone into
  };
  std::string path;   ///< as a found file's: the base, the folders below it, and the name
  size_t nameAt = 0;  ///< where the name itself begins in `path`
  Why why = Why::NotAFile;
};

/// Finds every regular file that `pattern` matches, in byte order of the names, folder by
/// folder: each folder that may hold a match is listed once, and nothing is examined beyond
/// what the listing says. A '**' goes into no link to a folder (so that a link back up cannot
/// make the walk endless); a '*' or a name does. A missing folder holds no match; one that
/// cannot be listed ends the search: false, with `error` naming it and `reason` why. What the
/// pattern would take but is no page goes to `skipped`, when given, in the same order: a file
/// that is not a regular one (reading a FIFO would wait for a writer), a file or folder whose
/// name holds a backslash (no path can name it), and a link to a folder that a '**' would have
/// gone into.
bool findFiles(const PathPattern& pattern, const FolderLister& list, std::vector<FoundFile>* found,
               std::string* error, std::string* reason, std::vector<SkippedName>* skipped = nullptr,
               const SideBySide* sideBySide = nullptr);

/// Where an argument of a line holds an input path: argument `arg`, from byte `offset` on (the
/// value of -i, or the part after "LABEL=" of the value of -c).
struct InputPlace {
  size_t arg;
  size_t offset;
};

/// A batch line's arguments, and where a '*' was written inside double quotes (argument,
/// offset): such a '*' stands for itself; and which arguments name a file the line writes (the
/// values of -o and -d).
struct LineArguments {
  std::vector<std::string> args;
  std::vector<std::pair<size_t, size_t>> quotedStars;
  std::vector<size_t> written;
};

/// The line's pattern: the first of `inputs` (in the order of the line) whose path holds a
/// wildcard. False when none does: then the line is one page, as it stands, '*' and all.
bool findPatternPlace(const LineArguments& line, const std::vector<InputPlace>& inputs,
                      InputPlace* place);

/// One page of a pattern line.
struct FoundPage {
  std::vector<std::string> args;  ///< the line's arguments, every wildcard filled in
  std::string file;               ///< the file that the pattern matched
};

/// The pages of the line whose pattern is at `place`: one per file the pattern matches, in
/// byte order of the names. In the pattern's own argument the path becomes the file's; in every
/// other argument (for an input in `inputs`, its path only) the n-th wildcard becomes what the
/// pattern's n-th wildcard took. No page at all when nothing matches (the caller warns, naming
/// the pattern). False with `error` (and, for a folder that cannot be listed, `reason`) when
/// the pattern is malformed, another argument holds more wildcards than it, or a folder cannot
/// be listed. `skipped` gets what findFiles skips. A file the line would write itself is no
/// page of it: one that a written argument's pattern names, made from another file (one the pattern
/// finds too, or any where the argument's folder lies within the pattern's), so that a line whose
/// outputs land in the folders it searches finds the same pages at every run.
bool expandPatternLine(const LineArguments& line, const std::vector<InputPlace>& inputs,
                       const InputPlace& place, const FolderLister& list,
                       std::vector<FoundPage>* pages, std::string* error, std::string* reason,
                       std::vector<SkippedName>* skipped = nullptr,
                       const SideBySide* sideBySide = nullptr);

#endif  // VELMORA_PATHS_PAGE_PATTERNS_H_
