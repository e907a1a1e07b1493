#include "text/messages.h"

#include <cstdio>

void writeMessage(Messages& messages, Stream stream, const std::string& text) {
  if (!messages.direct) {
    messages.chunks.push_back(MessageChunk{stream, false, text});
    return;
  }
  FILE* file = stream == Stream::Out ? stdout : stderr;
  // What goes to standard error after a verbose line must come after it on a shared terminal.
  if (stream == Stream::Err) fflush(stdout);
  fwrite(text.data(), 1, text.size(), file);
}

void writeBanner(Messages& messages, const std::string& banner) {
  if (messages.direct) {
    writeMessage(messages, Stream::Out, banner);
  } else {
    messages.wantsBanner = true;
  }
}

void writeProgress(Messages& messages, const std::string& text, bool opensLine) {
  if (messages.direct) {
    fflush(stdout);
    fwrite(text.data(), 1, text.size(), stderr);
  } else {
    messages.chunks.push_back(MessageChunk{Stream::Err, true, text});
  }
  messages.progressOpen = opensLine;
}

void writeWarning(Messages& messages, const std::string& message, const std::string& details) {
  // An open "generating file ... " line is ended first, so that it is never split.
  if (messages.progressOpen) writeProgress(messages, "\n", false);
  writeMessage(messages, Stream::Err, "Warning: " + message + "\n" + details);
}

void writeError(Messages& messages, const PageError& error) {
  messages.progressOpen = false;
  writeMessage(messages, Stream::Err,
               "\n\nError: " + error.message + "\n" + error.where + error.why);
}
