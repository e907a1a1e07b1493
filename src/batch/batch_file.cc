#include "batch/batch_file.h"

#include <algorithm>

#include "batch/parallel_lines.h"

namespace {

// Below this many lines one thread splits them sooner than the threads are woken.
const size_t kLinesForThreads = 1024;

// True when `c` ends a run of characters taken as they are: a quote, and outside quotes a
// blank or a TAB; inside them a '*', whose place is noted.
bool endsRun(char c, bool quoted) {
  return c == '"' || (quoted ? c == '*' : c == ' ' || c == '\t');
}

}  // namespace

bool splitBatchLine(std::string_view line, std::vector<std::string>* args, std::string* error,
                    std::vector<std::pair<size_t, size_t>>* quotedStars) {
  args->clear();
  if (quotedStars) quotedStars->clear();
  if (line.find('\0') != std::string_view::npos) {
    *error = "a NUL byte in the line";
    return false;
  }
  bool inArgument = false;
  bool quoted = false;
  for (size_t at = 0; at < line.size();) {
    char c = line[at];
    if (c == '"') {
      quoted = !quoted;
      if (!inArgument) args->emplace_back();
      inArgument = true;
      ++at;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t')) {
      inArgument = false;
      ++at;
      continue;
    }
    if (!inArgument) args->emplace_back();
    inArgument = true;
    // The characters up to the next one that means something are taken at once.
    size_t end = at + 1;
    if (quoted && c == '*') {
      if (quotedStars) quotedStars->emplace_back(args->size() - 1, args->back().size());
    } else {
      while (end < line.size() && !endsRun(line[end], quoted)) ++end;
    }
    args->back().append(line.data() + at, end - at);
    at = end;
  }
  if (quoted) {
    *error = "a '\"' that is not closed";
    return false;
  }
  return true;
}

namespace {

// Why `line` cannot be split into arguments; empty when it can.
std::string lineError(std::string_view line) {
  if (line.find('\0') != std::string_view::npos) return "a NUL byte in the line";
  if (std::count(line.begin(), line.end(), '"') % 2 != 0) return "a '\"' that is not closed";
  return std::string();
}

}  // namespace

const std::string& BatchLine::error() const {
  static const std::string kNone;
  return extra ? extra->error : kNone;
}

BatchLine withError(BatchLine line, std::string error) {
  auto extra = std::make_shared<BatchLineExtra>(line.extra ? *line.extra : BatchLineExtra());
  extra->error = std::move(error);
  line.extra = std::move(extra);
  return line;
}

BatchLine filledInLine(size_t number, std::vector<std::string> args,
                       std::vector<std::pair<size_t, size_t>> quotedStars) {
  auto extra = std::make_shared<BatchLineExtra>();
  extra->filledIn = true;
  extra->args = std::move(args);
  extra->quotedStars = std::move(quotedStars);
  BatchLine line;
  line.number = number;
  line.extra = std::move(extra);
  return line;
}

std::vector<std::string> lineArguments(const BatchLine& line,
                                       std::vector<std::pair<size_t, size_t>>* quotedStars) {
  if (line.filledIn()) {
    if (quotedStars) *quotedStars = line.extra->quotedStars;
    return line.extra->args;
  }
  std::vector<std::string> args;
  std::string error;
  splitBatchLine(line.text, &args, &error, quotedStars);
  return args;
}

std::vector<BatchLine> parseBatchText(const std::string& text, LineWorkers* workers) {
  // The pages' lines are found first, then split side by side.
  size_t lineFeeds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  std::vector<BatchLine> pages;
  std::vector<std::string_view> lines;
  pages.reserve(lineFeeds + 1);
  lines.reserve(lineFeeds + 1);
  size_t number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line of blanks is as empty as an empty one, and a comment may be indented.
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    pages.emplace_back();
    pages.back().number = number;
    pages.back().text = line;
    lines.push_back(line);
  }
  auto split = [&](size_t i, size_t) {
    std::string error = lineError(lines[i]);
    if (!error.empty()) pages[i] = withError(std::move(pages[i]), std::move(error));
  };
  if (workers && lines.size() >= kLinesForThreads) {
    forEachLine(*workers, lines.size(), split);
  } else {
    for (size_t i = 0; i < lines.size(); ++i) split(i, 0);
  }
  return pages;
}
