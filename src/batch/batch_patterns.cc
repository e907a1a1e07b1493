/*
 * Turns a batch line whose input argument holds a pattern into one line for each file that
 * matches. expandPatternLines keeps the batch's order and passes lines without a '*' straight
 * through; expandPatternLine splits each of the others, finds which arguments are read and which
 * are written, and hands these to the search. The search lists folders through a wrapper that
 * notes each one, so the caller learns what was searched along with the pages. A failed search
 * leaves one line that carries its error, while a search without matches leaves a warning and no
 * line.
 */
#include "batch/batch_patterns.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "text/read_file.h"

namespace {

// The options whose next argument is their value, not an option of its own.
bool takesValue(const std::string& option) {
  // Both place finders step by this table: in `-t -o x` the "-o" is the value of -t, so x is not
  // taken for a file the line writes.
  static const char* const kWithValue[] = {"-i", "-o", "-m", "-mt", "-s", "-c",
                                           "-d", "-b", "-j", "-a",  "-t", "-C"};
  for (const char* name : kWithValue) {
    if (option == name) return true;
  }
  return false;
}

bool holdsStar(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg.find('*') != std::string::npos) return true;
  }
  return false;
}

// Warns that the pattern `pattern` of the batch line at `place` passed over `skipped`.
void warnAboutSkipped(Messages& messages, const std::string& pattern, const std::string& place,
                      const SkippedName& skipped) {
  // The name as it is: on POSIX a backslash in it is no separator.
  std::string shown =
      displayPath(skipped.path.substr(0, skipped.nameAt)) + skipped.path.substr(skipped.nameAt);
  std::string message = "pattern " + pattern;
  std::string hint;
  switch (skipped.why) {
    case SkippedName::Why::NotAFile:
      message += " skips " + shown +
                 ": it is no regular file (a FIFO, a socket, a device or a link that leads "
                 "nowhere), which a page would wait on";
      break;
    case SkippedName::Why::BackslashInName:
      message += " skips " + shown +
                 ": velmora reads a backslash as a separator, so no path names a file or folder "
                 "whose name holds one";
      break;
    case SkippedName::Why::LinkToFolder:
      message += " does not go into " + shown + ": a '**' goes into no link to a folder";
      hint = hintLine("a pattern that begins with " + displayPath(skipped.path + "\\") +
                      " searches it");
      break;
  }
  writeWarning(messages, message, hint + "  batch line " + place + "\n");
}

}  // namespace

std::vector<InputPlace> inputPlaces(const std::vector<std::string>& args) {
  std::vector<InputPlace> places;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!takesValue(args[i])) continue;
    // An option at the end of the line has no value to point at, so it gives no place.
    if (i + 1 >= args.size()) break;
    if (args[i] == "-i" || args[i] == "-a") {
      places.push_back(InputPlace{i + 1, 0});
    } else if (args[i] == "-c") {
      std::string::size_type equals = args[i + 1].find('=');
      if (equals != std::string::npos) places.push_back(InputPlace{i + 1, equals + 1});
    }
    // Steps over the value, so that one spelled like an option is not read as one.
    ++i;
  }
  return places;
}

std::vector<size_t> writtenPlaces(const std::vector<std::string>& args) {
  std::vector<size_t> places;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (!takesValue(args[i])) continue;
    if (args[i] == "-o" || args[i] == "-d") places.push_back(i + 1);
    ++i;
  }
  return places;
}

bool mayHoldPattern(const BatchLine& line) {
  if (line.failed()) return false;
  // A filled-in line has no text, so its arguments are searched instead. Either way this is only a
  // quick test: a '*' inside quotes or in an output path passes it too.
  return line.filledIn() ? holdsStar(line.extra->args)
                         : line.text.find('*') != std::string_view::npos;
}

std::vector<BatchLine> expandPatternLine(const BatchLine& line, const std::string& batchName,
                                         const FolderLister& list, Messages& messages,
                                         PatternSearch* search, const SideBySide* sideBySide) {
  *search = PatternSearch();
  // Most lines name their files one by one: without a '*' a line holds no pattern.
  if (!mayHoldPattern(line)) return {line};
  LineArguments arguments;
  arguments.args = lineArguments(line, &arguments.quotedStars);
  std::vector<InputPlace> inputs = inputPlaces(arguments.args);
  arguments.written = writtenPlaces(arguments.args);
  InputPlace place{0, 0};
  // The '*' is in no place that makes a pattern: the line stays one page, and the empty
  // `search->pattern` tells the caller so.
  if (!findPatternPlace(arguments, inputs, &place)) return {line};
  search->line = line.number;
  search->pattern = arguments.args[place.arg].substr(place.offset);
  std::mutex recorded;  // folders may be listed from several threads at once
  FolderLister recording = [&](const std::string& folder, std::vector<FolderEntry>* entries,
                               std::string* reason) {
    // Named without a final separator (but a root stays one), so each folder is one name.
    std::string named = folder;
    while (named.size() > 1 && (named.back() == '/' || named.back() == '\\')) named.pop_back();
    {
      // Noted before it is listed, so a missing folder is kept too. The lock covers the note
      // alone, which lets the listings themselves run side by side.
      std::lock_guard<std::mutex> hold(recorded);
      search->folders.push_back(named);
    }
    return list(folder, entries, reason);
  };
  std::vector<FoundPage> pages;
  std::vector<SkippedName> skipped;
  std::string error, reason;
  bool matched = expandPatternLine(arguments, inputs, place, recording, &pages, &error, &reason,
                                   &skipped, sideBySide);
  // In byte order, whatever order the threads listed them in.
  std::sort(search->folders.begin(), search->folders.end());
  // Needs the sort above, as unique drops only neighbours that are equal: "a" and "a/" were both
  // noted as "a" and become one.
  search->folders.erase(std::unique(search->folders.begin(), search->folders.end()),
                        search->folders.end());
  std::vector<BatchLine> expanded;
  std::string linePlace = batchName + ":" + std::to_string(line.number);
  if (!matched) {
    // The copy keeps the line's number and text, so the failure stays in the batch at its own
    // place.
    expanded.push_back(withError(line, reason.empty() ? error : error + ": " + reason));
  } else {
    for (const SkippedName& name : skipped) {
      warnAboutSkipped(messages, search->pattern, linePlace, name);
    }
    if (pages.empty()) {
      writeWarning(messages, "pattern " + search->pattern + " matches no file",
                   "  batch line " + linePlace + "\n");
    }
  }
  expanded.reserve(pages.size());
  for (FoundPage& page : pages) {
    expanded.push_back(filledInLine(line.number, std::move(page.args)));
  }
  return expanded;
}

std::vector<BatchLine> expandPatternLines(std::vector<BatchLine> lines,
                                          const std::string& batchName, const FolderLister& list,
                                          Messages& messages, std::vector<PatternSearch>* searches,
                                          const SideBySide* sideBySide) {
  std::vector<BatchLine> expanded;
  expanded.reserve(lines.size());
  for (BatchLine& line : lines) {
    if (!mayHoldPattern(line)) {
      expanded.push_back(std::move(line));
      continue;
    }
    PatternSearch search;
    std::vector<BatchLine> pages =
        expandPatternLine(line, batchName, list, messages, &search, sideBySide);
    // The pages go in where their pattern line stood, before any later line is looked at.
    for (BatchLine& page : pages) expanded.push_back(std::move(page));
    // A line that had a '*' but no pattern searched nothing, so it leaves no entry.
    if (searches && !search.pattern.empty()) searches->push_back(std::move(search));
  }
  return expanded;
}
