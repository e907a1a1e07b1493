#include "batch/batch_patterns.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// The options whose next argument is their value, not an option of its own.
bool takesValue(const std::string& option) {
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

}  // namespace

std::vector<InputPlace> inputPlaces(const std::vector<std::string>& args) {
  std::vector<InputPlace> places;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!takesValue(args[i])) continue;
    if (i + 1 >= args.size()) break;
    if (args[i] == "-i" || args[i] == "-a") {
      places.push_back(InputPlace{i + 1, 0});
    } else if (args[i] == "-c") {
      std::string::size_type equals = args[i + 1].find('=');
      if (equals != std::string::npos) places.push_back(InputPlace{i + 1, equals + 1});
    }
    ++i;
  }
  return places;
}

std::vector<BatchLine> expandPatternLine(const BatchLine& line, const std::string& batchName,
                                         const FolderLister& list, Messages& messages,
                                         PatternSearch* search, const SideBySide* sideBySide) {
  *search = PatternSearch();
  // Most lines name their files one by one: without a '*' a line holds no pattern.
  if (!line.error.empty() || !holdsStar(line.args)) return {line};
  LineArguments arguments{line.args, line.quotedStars};
  std::vector<InputPlace> inputs = inputPlaces(line.args);
  InputPlace place{0, 0};
  if (!findPatternPlace(arguments, inputs, &place)) return {line};
  search->line = line.number;
  search->pattern = line.args[place.arg].substr(place.offset);
  std::mutex recorded;  // folders may be listed from several threads at once
  FolderLister recording = [&](const std::string& folder, std::vector<FolderEntry>* entries,
                               std::string* reason) {
    // Named without a final separator (but a root stays one), so each folder is one name.
    std::string named = folder;
    while (named.size() > 1 && (named.back() == '/' || named.back() == '\\')) named.pop_back();
    {
      std::lock_guard<std::mutex> hold(recorded);
      search->folders.push_back(named);
    }
    return list(folder, entries, reason);
  };
  std::vector<FoundPage> pages;
  std::string error, reason;
  bool matched =
      expandPatternLine(arguments, inputs, place, recording, &pages, &error, &reason, sideBySide);
  // In byte order, whatever order the threads listed them in.
  std::sort(search->folders.begin(), search->folders.end());
  search->folders.erase(std::unique(search->folders.begin(), search->folders.end()),
                        search->folders.end());
  std::vector<BatchLine> expanded;
  if (!matched) {
    BatchLine failed = line;
    failed.error = reason.empty() ? error : error + ": " + reason;
    expanded.push_back(std::move(failed));
  } else if (pages.empty()) {
    writeWarning(messages, "pattern " + search->pattern + " matches no file",
                 "  batch line " + batchName + ":" + std::to_string(line.number) + "\n");
  }
  expanded.reserve(pages.size());
  for (FoundPage& page : pages) {
    BatchLine found;
    found.number = line.number;
    found.args = std::move(page.args);
    expanded.push_back(std::move(found));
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
    if (!line.error.empty() || !holdsStar(line.args)) {
      expanded.push_back(std::move(line));
      continue;
    }
    PatternSearch search;
    std::vector<BatchLine> pages =
        expandPatternLine(line, batchName, list, messages, &search, sideBySide);
    for (BatchLine& page : pages) expanded.push_back(std::move(page));
    if (searches && !search.pattern.empty()) searches->push_back(std::move(search));
  }
  return expanded;
}
