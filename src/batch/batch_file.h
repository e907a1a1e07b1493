// The batch file of a whole site: one page per line, its arguments split at blanks and TABs,
// double quotes keeping a part whole. There are no escapes: a backslash is a path separator.
#ifndef VELMORA_BATCH_BATCH_FILE_H_
#define VELMORA_BATCH_BATCH_FILE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LineWorkers;

/// One page of a batch: where its line is, and its arguments or why they could not be read.
struct BatchLine {
  size_t number;  ///< counting from 1
  std::vector<std::string> args;
  std::string error;  ///< set when the line cannot be split
  /// (argument, offset) of each '*' written inside double quotes: it stands for itself.
  std::vector<std::pair<size_t, size_t>> quotedStars;
};

/// Splits a line into its arguments; returns false with `error` set for an unbalanced quote or
/// a NUL byte. `quotedStars`, when given, gets where a '*' was written inside quotes.
bool splitBatchLine(std::string_view line, std::vector<std::string>* args, std::string* error,
                    std::vector<std::pair<size_t, size_t>>* quotedStars = nullptr);

/// The pages of a batch file's text: every line that holds more than blanks and TABs (a CR
/// before its line feed does not count) and does not begin with '#' (after any blanks). A long
/// batch is split by `workers`, when given.
std::vector<BatchLine> parseBatchText(const std::string& text, LineWorkers* workers = nullptr);

#endif  // VELMORA_BATCH_BATCH_FILE_H_
