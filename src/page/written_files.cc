#include "page/written_files.h"

#include "page/page_inputs.h"
#include "platform/written_file.h"
#include "text/page_error.h"

const char kOutputIsInput[] = "input and output file must be different!";

const char kDepFileIsInput[] = "dependency file and input or output file must be different!";

namespace {

// True when writing `written`, which replaces `target`, would overwrite a file that `settings`
// names to read (or, with `withOutput`, the page): the same path, or the same file under another
// name or through a link.
bool overwritesANamedFile(const Settings& settings, FileReader& files, const std::string& written,
                          const OutputTarget& target, bool withOutput) {
  auto same = [&](const std::string& path) {
    if (path == written) return true;
    FileStatus input;
    return target.exists && cachedFileStatus(files, path, &input) &&
           input.identity == target.status.identity;
  };
  bool found = withOutput && same(settings.outputPath);
  forEachNamedInput(settings, [&](const std::string& path) { found = found || same(path); });
  return found;
}

}  // namespace

void refuseOutputAsInput(const Settings& settings, const OutputTarget& output, FileReader& files) {
  if (overwritesANamedFile(settings, files, settings.outputPath, output, false)) {
    throw PageError::fault(kOutputIsInput);
  }
}

void refuseDepFileAsInput(const Settings& settings, FileReader& files, FileSystem& fileSystem) {
  if (settings.depFilePath.empty()) return;
  FolderKeys folders;
  // The page under another spelling ("./p.html", a link to it, or where the system says so
  // "P.html"), also while the page does not exist yet.
  bool isThePage = writtenFileKey(fileSystem, settings.depFilePath, &folders) ==
                   writtenFileKey(fileSystem, settings.outputPath, &folders);
  OutputTarget depFile = examineOutput(fileSystem, settings.depFilePath);
  if (isThePage || overwritesANamedFile(settings, files, settings.depFilePath, depFile, true)) {
    throw PageError::fault(kDepFileIsInput);
  }
}

void guardWrittenFiles(const Settings& settings, const OutputTarget& output, FileSystem& fileSystem,
                       FileReader* files) {
  if (output.exists) {
    files->written.push_back(WrittenFile{output.status.identity, kOutputIsInput, 0, ""});
  }
  FileStatus status;
  if (!settings.depFilePath.empty() && fileSystem.stat(settings.depFilePath, &status, nullptr)) {
    files->written.push_back(WrittenFile{status.identity, kDepFileIsInput, 0, ""});
  }
}
