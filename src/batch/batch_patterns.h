// The pages of a batch's pattern lines: a line whose -i, -c or -a file holds a wildcard stands
// for one page per file that matches, found when the batch is read (see paths/page_patterns.h),
// so that a file added to the site's folders adds its page at the next run.
#ifndef VELMORA_BATCH_BATCH_PATTERNS_H_
#define VELMORA_BATCH_BATCH_PATTERNS_H_

#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "paths/page_patterns.h"
#include "text/messages.h"

/// What a pattern line searched: the line, its pattern, and every folder the search asked to
/// list, without a final separator ("" is the working folder), missing ones too. A watch of
/// the site watches these folders, as a file added to one of them may add a page.
struct PatternSearch {
  size_t line = 0;
  std::string pattern;
  std::vector<std::string> folders;
};

/// Where the line's arguments hold input paths: the values of -i and -a, and of -c after its
/// "LABEL=".
std::vector<InputPlace> inputPlaces(const std::vector<std::string>& args);

/// Where the line's arguments name a file the line writes: the values of -o and -d.
std::vector<size_t> writtenPlaces(const std::vector<std::string>& args);

/// False for a line that holds no pattern, which is one page as it stands (most lines: a line
/// without a '*' holds none); true when it may hold one.
bool mayHoldPattern(const BatchLine& line);

/// The pages of the batch line `line`: the line itself when it holds no pattern; else one line
/// per file its pattern matches, in byte order of the files, each with the line's number, and
/// `search` says what it searched (its pattern is empty for a line without one). A pattern that
/// matches nothing is warned about in `messages`, naming it and the line (`batchName`:LINE); a
/// malformed pattern or a folder that cannot be listed gives the line back with its error set.
std::vector<BatchLine> expandPatternLine(const BatchLine& line, const std::string& batchName,
                                         const FolderLister& list, Messages& messages,
                                         PatternSearch* search,
                                         const SideBySide* sideBySide = nullptr);

/// The batch's lines with each pattern line replaced by its pages, in byte order of the files,
/// each with the pattern line's number. A pattern that matches nothing is warned about in
/// `messages`, naming it and the line (`batchName`:LINE); a malformed pattern or a folder that
/// cannot be listed makes the line one whose error says so. `searches`, when given, gets what
/// each pattern line searched (its folders in byte order). `sideBySide`, when given, lists
/// folders and makes pages side by side.
std::vector<BatchLine> expandPatternLines(std::vector<BatchLine> lines,
                                          const std::string& batchName, const FolderLister& list,
                                          Messages& messages, std::vector<PatternSearch>* searches,
                                          const SideBySide* sideBySide = nullptr);

#endif  // VELMORA_BATCH_BATCH_PATTERNS_H_
