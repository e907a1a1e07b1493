/*
 * Cuts the text of a batch file into lines and each line into arguments. A line that cannot be
 * split stays in the result with its error text and number, so one bad line does not stop the
 * others from being parsed.
 */
#include "driver/batch_file.h"

bool splitBatchLine(const std::string& line, std::vector<std::string>* args, std::string* error,
                    std::vector<std::pair<size_t, size_t>>* quotedStars) {
  args->clear();
  if (quotedStars) quotedStars->clear();
  bool inArgument = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '\0') {
      *error = "a NUL byte in the line";
      return false;
    }
    if (c == '"') {
      quoted = !quoted;
      // A quote opens an argument by itself, so "" gives an empty one, and a"b c"d gives the
      // single argument ab cd.
      if (!inArgument) args->emplace_back();
      inArgument = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      inArgument = false;
    } else {
      if (!inArgument) args->emplace_back();
      inArgument = true;
      // Records argument index and offset: the line -c "x*" yields the pair (1, 1).
      if (c == '*' && quoted && quotedStars) {
        quotedStars->emplace_back(args->size() - 1, args->back().size());
      }
      args->back() += c;
    }
  }
  if (quoted) {
    *error = "a '\"' that is not closed";
    return false;
  }
  return true;
}

std::vector<BatchLine> parseBatchText(const std::string& text) {
  std::vector<BatchLine> pages;
  size_t number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Skipped lines count too, so numbers match the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line of blanks is as empty as an empty one, and a comment may be indented.
    std::string::size_type first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    BatchLine page{number, {}, {}, {}};
    splitBatchLine(line, &page.args, &page.error, &page.quotedStars);
    pages.push_back(std::move(page));
  }
  return pages;
}
