/*
 * Counts the outcomes of a batch run and lets page messages share the terminal with one status
 * line rewritten in place on stderr. The same report goes through each call, and its statusLength
 * says how many columns must be blanked before other text is written. Finishing turns the failure
 * count into the exit status.
 */
#include "driver/batch_report.h"

#include <cstdio>

#include "driver/command_line.h"
#include "platform/process.h"

namespace {

const size_t kShownPath = 60;  // the most of a path the status line shows

void write(FILE* file, const std::string& text) { fwrite(text.data(), 1, text.size(), file); }

// showProgress sets a length only on a terminal, so a redirected stderr gets no carriage returns
// from here.
void clearStatus(BatchReport& report) {
  if (report.statusLength == 0) return;
  write(stderr, "\r" + std::string(report.statusLength, ' ') + "\r");
  report.statusLength = 0;
}

}  // namespace

BatchReport startBatchReport(size_t total, bool verbose) {
  BatchReport report;
  report.total = total;
  report.terminal = isTerminal(stderr);
  if (verbose) {
    write(stdout, bannerText());
    report.bannerShown = true;
  }
  return report;
}

void showPageResult(BatchReport& report, const PageResult& result) {
  if (result.outcome == PageOutcome::Made) ++report.made;
  if (result.outcome == PageOutcome::UpToDate) ++report.upToDate;
  if (result.outcome == PageOutcome::Failed) ++report.failed;
  const Messages& messages = result.messages;
  bool cleared = false;
  if (messages.wantsBanner && !report.bannerShown) {
    clearStatus(report);
    cleared = true;
    write(stdout, bannerText());
    report.bannerShown = true;
  }
  // Consecutive pieces for one stream go out in one write.
  std::string pending;
  Stream pendingStream = Stream::Out;
  auto flushPending = [&]() {
    if (pending.empty()) return;
    // stdout is buffered: without this flush, an error could appear ahead of output that was
    // written before it.
    if (pendingStream == Stream::Err) fflush(stdout);
    write(pendingStream == Stream::Out ? stdout : stderr, pending);
    pending.clear();
  };
  bool firstOnTerminal = true;
  for (const MessageChunk& chunk : messages.chunks) {
    // On a terminal the status line stands for the progress lines.
    if (report.terminal && chunk.progress) continue;
    if (!cleared) {
      clearStatus(report);
      cleared = true;
    }
    std::string text = chunk.text;
    if (report.terminal && chunk.stream == Stream::Err && firstOnTerminal) {
      // No progress line to end: an error's blank lines go too.
      text.erase(0, text.find_first_not_of('\n'));
      firstOnTerminal = false;
    }
    if (chunk.stream != pendingStream) flushPending();
    pendingStream = chunk.stream;
    pending += text;
  }
  flushPending();
  fflush(stdout);
}

void showProgress(BatchReport& report, size_t done, const std::string& lastOutput) {
  if (!report.terminal) return;
  // A path of 100 bytes is cut from offset 43: its last 57 bytes plus the three dots make 60.
  std::string path = lastOutput.size() > kShownPath
                         ? "..." + lastOutput.substr(lastOutput.size() - kShownPath + 3)
                         : lastOutput;
  std::string line = "[" + std::to_string(done) + "/" + std::to_string(report.total) + "] " + path;
  size_t length = line.size();
  // Blanks cover the rest of a longer line before it: 30 columns after 40 get 10 blanks, and the
  // length kept stays 40.
  if (length < report.statusLength) line += std::string(report.statusLength - length, ' ');
  write(stderr, "\r" + line);
  report.statusLength = std::max(length, report.statusLength);
  fflush(stderr);
}

void clearBatchStatus(BatchReport& report) { clearStatus(report); }

int finishBatchReport(BatchReport& report) {
  clearStatus(report);
  write(stderr, std::to_string(report.total) + (report.total == 1 ? " page: " : " pages: ") +
                    std::to_string(report.made) + " made, " + std::to_string(report.upToDate) +
                    " up to date, " + std::to_string(report.failed) + " failed\n");
  return report.failed == 0 ? 0 : 1;
}
