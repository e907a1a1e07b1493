// What one page says on the standard output and standard error streams: written at once in a
// one-page run, kept as the page's block in a batch, which shows the blocks in order.
#ifndef VELMORA_TEXT_MESSAGES_H_
#define VELMORA_TEXT_MESSAGES_H_

#include <string>
#include <vector>

#include "text/page_error.h"

enum class Stream { Out, Err };

/// One piece of a page's messages, as a batch keeps it.
struct MessageChunk {
  Stream stream;
  bool progress;  ///< a part of the "generating file ... done." line
  std::string text;
};

/// The messages of one page.
struct Messages {
  bool direct = true;                ///< write to the process's streams at once
  std::vector<MessageChunk> chunks;  ///< otherwise, the page's block
  bool progressOpen = false;         ///< "generating file X ... " written and not yet ended
  bool wantsBanner = false;          ///< in a batch: the banner is shown once, for all pages
};

/// Writes `text` to `stream`.
void writeMessage(Messages& messages, Stream stream, const std::string& text);

/// Writes the banner to standard output; a batch shows it once, before the first page's block
/// that asks for it.
void writeBanner(Messages& messages, const std::string& banner);

/// Writes a part of the progress line to standard error; opens the line or ends it.
void writeProgress(Messages& messages, const std::string& text, bool opensLine);

/// Writes "Warning: <message>\n" and the `details` lines to standard error, ending an open
/// progress line first so that it is never split.
void writeWarning(Messages& messages, const std::string& message, const std::string& details);

/// Writes the error as "\n\nError: <message>\n" with its where and why lines.
void writeError(Messages& messages, const PageError& error);

#endif  // VELMORA_TEXT_MESSAGES_H_
