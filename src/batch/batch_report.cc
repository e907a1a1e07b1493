#include "batch/batch_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "page/command_line.h"
#include "platform/process.h"
#include "text/shown_text.h"

namespace {

const size_t kShownPath = 60;  // the most columns of a path the status line shows

// Writes `text`; what goes to standard error leaves at once, as some C libraries buffer it when
// it is a pipe: standard output, written after it, must not overtake it on a shared pipe.
void writeText(FILE* file, const std::string& text) {
  fwrite(text.data(), 1, text.size(), file);
  if (file == stderr) fflush(stderr);
}

// Blanks over the status line, so that what comes next begins on an empty line.
void clearStatus(BatchReport& report) {
  if (report.statusWidth == 0) return;
  writeText(stderr, "\r" + std::string(report.statusWidth, ' ') + "\r");
  report.statusWidth = 0;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The code point of the UTF-8 character at `i` (a byte that begins none counts as itself).
uint32_t codePointAt(const std::string& text, size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
  if (length == 1 || i + length > text.size()) return lead;
  uint32_t point = lead & (0x7fu >> length);
  for (size_t k = 1; k < length; ++k) {
    if (!isContinuation(text[i + k])) return lead;
    point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3fu);
  }
  return point;
}

// The columns one character takes.
size_t columnsOf(uint32_t c) {
  if ((c >= 0x300 && c < 0x370) || (c >= 0x200b && c < 0x2010) || (c >= 0xfe00 && c < 0xfe10)) {
    return 0;
  }
  bool wide = (c >= 0x1100 && c < 0x1160) || (c >= 0x2e80 && c < 0xa4d0) ||
              (c >= 0xac00 && c < 0xd7a4) || (c >= 0xf900 && c < 0xfb00) ||
              (c >= 0xfe30 && c < 0xfe50) || (c >= 0xff00 && c < 0xff61) ||
              (c >= 0xffe0 && c < 0xffe7) || (c >= 0x1f300 && c < 0x1f650) ||
              (c >= 0x1f900 && c < 0x1fa00) || (c >= 0x20000 && c < 0x3fffe);
  return wide ? 2 : 1;
}

}  // namespace

size_t terminalWidth(const std::string& text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!isContinuation(text[i])) columns += columnsOf(codePointAt(text, i));
  }
  return columns;
}

std::string endOfWidth(const std::string& text, size_t columns) {
  if (terminalWidth(text) <= columns || columns < 3) return text;
  // From the end back, whole characters, while they fit beside the "...".
  size_t start = text.size();
  size_t used = 0;
  for (size_t i = text.size(); i-- > 0;) {
    if (isContinuation(text[i])) continue;
    size_t width = columnsOf(codePointAt(text, i));
    if (used + width > columns - 3) break;
    used += width;
    start = i;
  }
  return "..." + text.substr(start);
}

BatchReport startBatchReport(size_t total, bool verbose) {
  BatchReport report;
  report.total = total;
  report.terminal = isTerminal(stderr);
  if (verbose) {
    writeText(stdout, bannerText());
    report.bannerShown = true;
  }
  return report;
}

namespace {

// What goes out next: consecutive pieces for one stream go out in one write, across pages.
struct PendingText {
  std::string text;
  Stream stream = Stream::Out;
  void flush() {
    if (text.empty()) return;
    if (stream == Stream::Err) fflush(stdout);
    writeText(stream == Stream::Out ? stdout : stderr, text);
    text.clear();
  }
  void add(Stream to, const std::string& piece) {
    if (to != stream) flush();
    stream = to;
    text += piece;
  }
};

void addPageResult(BatchReport& report, const PageResult& result, PendingText* pending) {
  if (result.skipped) return;
  if (result.outcome == PageOutcome::Made) ++report.made;
  if (result.outcome == PageOutcome::UpToDate) ++report.upToDate;
  if (result.outcome == PageOutcome::Failed) ++report.failed;
  const Messages& messages = result.messages;
  bool cleared = false;
  if (messages.wantsBanner && !report.bannerShown) {
    pending->flush();
    clearStatus(report);
    cleared = true;
    writeText(stdout, bannerText());
    report.bannerShown = true;
  }
  for (const MessageChunk& chunk : messages.chunks) {
    // On a terminal the status line stands for the progress lines.
    if (report.terminal && chunk.progress) continue;
    if (!cleared) {
      pending->flush();
      clearStatus(report);
      cleared = true;
    }
    std::string text = chunk.text;
    if (report.terminal && chunk.stream == Stream::Err) {
      // No progress line to end: the line feeds that would end it, and the blank line that
      // would part an error from it, go too.
      text.erase(0, text.find_first_not_of('\n'));
    }
    pending->add(chunk.stream, text);
  }
}

}  // namespace

void showPageResult(BatchReport& report, const PageResult& result) {
  PendingText pending;
  addPageResult(report, result, &pending);
  pending.flush();
  fflush(stdout);
}

void showPageResults(BatchReport& report, const std::vector<PageResult>& results) {
  PendingText pending;
  for (const PageResult& result : results) addPageResult(report, result, &pending);
  pending.flush();
  fflush(stdout);
}

void showProgress(BatchReport& report, size_t done, const std::string& page) {
  if (!report.terminal) return;
  std::string line = "[" + std::to_string(done) + "/" + std::to_string(report.total) + "] " +
                     endOfWidth(shownText(page), kShownPath);
  // Blanks cover what a wider line before it left.
  size_t width = terminalWidth(line);
  if (width < report.statusWidth) line += std::string(report.statusWidth - width, ' ');
  writeText(stderr, "\r" + line);
  report.statusWidth = std::max(width, report.statusWidth);
  fflush(stderr);
}

void clearBatchStatus(BatchReport& report) { clearStatus(report); }

int finishBatchReport(BatchReport& report) {
  clearStatus(report);
  writeText(stderr, std::to_string(report.total) + (report.total == 1 ? " page: " : " pages: ") +
                        std::to_string(report.made) + " made, " + std::to_string(report.upToDate) +
                        " up to date, " + std::to_string(report.failed) + " failed\n");
  return report.failed == 0 ? 0 : 1;
}
