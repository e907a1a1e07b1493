// The batch file of a whole site: one page per line, its arguments split at blanks and TABs,
// double quotes keeping a part whole. There are no escapes: a backslash is a path separator.
#ifndef VELMORA_BATCH_BATCH_FILE_H_
#define VELMORA_BATCH_BATCH_FILE_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LineWorkers;

/// What few lines hold besides their text: the arguments of a page that a pattern line found,
/// filled in, or why a line cannot be split. Never changed once made: lines share it.
struct BatchLineExtra {
  bool filledIn = false;  ///< `args` hold the arguments (a pattern line's page)
  std::vector<std::string> args;
  /// (argument, offset) of each '*' written inside double quotes: it stands for itself.
  std::vector<std::pair<size_t, size_t>> quotedStars;
  std::string error;  ///< set when the line cannot be split
};

/// One page of a batch: where its line is, and its arguments or why they could not be read.
/// A line keeps its text (a view into the batch file's text, which its reader keeps) and is split
/// into arguments when they are asked for, so that a batch of many lines holds each line once;
/// a page that a pattern line found holds its arguments, filled in.
struct BatchLine {
  size_t number = 0;                            ///< counting from 1
  std::string_view text;                        ///< the line, without its line end
  std::shared_ptr<const BatchLineExtra> extra;  ///< null for most lines

  bool filledIn() const { return extra && extra->filledIn; }
  /// Why the line cannot be split; empty when it can.
  const std::string& error() const;
  bool failed() const { return extra && !extra->error.empty(); }
};

/// `line` with `error` as why it cannot be split.
BatchLine withError(BatchLine line, std::string error);

/// The page of a pattern line numbered `number`, with its arguments filled in (and where a '*'
/// of them was written inside quotes).
BatchLine filledInLine(size_t number, std::vector<std::string> args,
                       std::vector<std::pair<size_t, size_t>> quotedStars = {});

/// The arguments of `line`; `quotedStars`, when given, gets where a '*' was written inside
/// quotes (see splitBatchLine).
std::vector<std::string> lineArguments(
    const BatchLine& line, std::vector<std::pair<size_t, size_t>>* quotedStars = nullptr);

/// Splits a line into its arguments; returns false with `error` set for an unbalanced quote or
/// a NUL byte. `quotedStars`, when given, gets where a '*' was written inside quotes.
bool splitBatchLine(std::string_view line, std::vector<std::string>* args, std::string* error,
                    std::vector<std::pair<size_t, size_t>>* quotedStars = nullptr);

/// The pages of a batch file's text: every line that holds more than blanks and TABs (a CR
/// before its line feed does not count) and does not begin with '#' (after any blanks), each a
/// view into `text`, which must outlive them. A long batch is looked at by `workers`, when given.
std::vector<BatchLine> parseBatchText(const std::string& text, LineWorkers* workers = nullptr);
std::vector<BatchLine> parseBatchText(std::string&& text, LineWorkers* workers = nullptr) = delete;

#endif  // VELMORA_BATCH_BATCH_FILE_H_
