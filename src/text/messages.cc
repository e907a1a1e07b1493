#include "text/messages.h"

#include <cstdio>

#include "text/shown_text.h"

namespace {

// A message line's text: a line feed inside it is shown escaped, so that it cannot begin a
// line of its own; those that end it stay.
std::string messageLine(const std::string& text) {
  std::string::size_type end = text.find_last_not_of('\n');
  if (end == std::string::npos) return text;
  return shownText(text.substr(0, end + 1)) + text.substr(end + 1);
}

}  // namespace

void writeMessage(Messages& messages, Stream stream, const std::string& text) {
  // Whatever a message holds of files, names and command lines, no byte of it reaches the
  // terminal as a control byte (but TAB and the line feeds that end lines).
  std::string shown = shownLines(text);
  if (!messages.direct) {
    messages.chunks.push_back(MessageChunk{stream, false, std::move(shown)});
    return;
  }
  FILE* file = stream == Stream::Out ? stdout : stderr;
  // What goes to one stream after the other's lines must come after them on a shared terminal or
  // pipe; some C libraries buffer standard error when it is a pipe.
  if (stream == Stream::Err) fflush(stdout);
  fwrite(shown.data(), 1, shown.size(), file);
  if (stream == Stream::Err) fflush(stderr);
}

void writeBanner(Messages& messages, const std::string& banner) {
  if (messages.direct) {
    writeMessage(messages, Stream::Out, banner);
  } else {
    messages.wantsBanner = true;
  }
}

void writeProgress(Messages& messages, const std::string& text, bool opensLine) {
  std::string shown = messageLine(text);
  if (messages.direct) {
    fflush(stdout);
    fwrite(shown.data(), 1, shown.size(), stderr);
    fflush(stderr);
  } else {
    messages.chunks.push_back(MessageChunk{Stream::Err, true, std::move(shown)});
  }
  messages.progressOpen = opensLine;
}

void writeWarning(Messages& messages, const std::string& message, const std::string& details) {
  // An open "generating file ... " line is ended first, so that it is never split.
  if (messages.progressOpen) writeProgress(messages, "\n", false);
  writeMessage(messages, Stream::Err, "Warning: " + messageLine(message) + "\n" + details);
}

void writeError(Messages& messages, const PageError& error) {
  messages.progressOpen = false;
  writeMessage(messages, Stream::Err,
               "\n\nError: " + messageLine(error.message) + "\n" + error.where + error.why);
}
