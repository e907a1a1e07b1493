#include "page/make_page.h"

#include <new>

#include "page/command_line.h"
#include "page/copy_file.h"
#include "page/generate_output.h"
#include "platform/file_system.h"
#include "text/page_error.h"
#include "text/shown_text.h"

namespace {

// The files the page writes, which no read may name: the page, and its dependency file.
void guardWrittenFiles(Page& page) {
  if (page.outputTarget.exists) {
    page.files.written.push_back(
        WrittenFile{page.outputTarget.status.identity, kOutputIsInput, 0, ""});
  }
  FileStatus status;
  if (!page.settings.depFilePath.empty() &&
      page.shared->fileSystem.stat(page.settings.depFilePath, &status, nullptr)) {
    page.files.written.push_back(WrittenFile{status.identity, kDepFileIsInput, 0, ""});
  }
}

// Reports the error that ended the page; its output, uncommitted, removes itself.
void reportError(Page& page, const PageError& error) {
  if (error.isUsage()) {
    reportUsageError(page.messages, error);
  } else {
    writeError(page.messages, error);
  }
}

}  // namespace

void reportUsageError(Messages& messages, const PageError& error) {
  writeBanner(messages, bannerText());
  writeMessage(messages, Stream::Err,
               shownText(error.message) + "\n" + usageText() + moreHelpText());
}

PageOutcome makePage(Page& page) {
  page.files.cache = &page.shared->files;
  page.files.others = page.shared->written;
  try {
    if (!page.settings.outputPath.empty() && !page.outputExamined) {
      page.outputTarget = examineOutput(page.shared->fileSystem, page.settings.outputPath);
    }
    if (!page.settings.copyPath.empty()) {
      guardWrittenFiles(page);
      return copyFile(page);
    }
    validateSettings(page.settings, page.messages, page.files, page.outputTarget);
    guardWrittenFiles(page);
    return generateOutput(page);
  } catch (const PageError& error) {
    reportError(page, error);
  } catch (const std::bad_alloc&) {
    reportError(page, PageError::fault("out of memory"));
  }
  return PageOutcome::Failed;
}

PageOutcome makeLinePage(Page& page, const std::vector<std::string>& args,
                         const std::string& place) {
  try {
    scanBatchLine(args, &page.settings, place);
  } catch (const PageError& error) {
    reportError(page, error);
    return PageOutcome::Failed;
  }
  return makePage(page);
}
