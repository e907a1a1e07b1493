#include "page/dep_file.h"

#include <set>

#include "page/output_file.h"
#include "page/output_folder.h"
#include "paths/rebase_path.h"
#include "platform/file_system.h"
#include "text/page_error.h"
#include "text/strings.h"

namespace {
const char kCannotWrite[] = "can not write dependency file";
}  // namespace

std::string escapeForMake(const std::string& path) {
  std::string escaped;
  size_t backslashes = 0;
  for (char c : path) {
    if (c == ' ' || c == '\t' || c == '#') {
      escaped.append(backslashes + 1, '\\');
    } else if (c == '$') {
      escaped += '$';
    }
    escaped += c;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return escaped;
}

namespace {

// The dependency file's text for the page and its `sources`; throws when a name holds a line
// feed, which make's syntax cannot hold.
// Paths as the folder velmora was started in sees them (with -C they are taken from the folder
// it works in).
std::string depFileText(const Settings& settings, const PageSources& sources,
                        const SharedInputs& shared, const std::vector<std::string>* extra) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  auto add = [&](const std::string& path) {
    std::string native = nativePath(path);
    if (!shared.workFolder.empty()) {
      native = nativePath(rebasePath(native, nativePath(shared.workFolder), shared.startFolder));
    }
    if (native.find('\n') != std::string::npos) {
      throw PageError::fault(std::string(kCannotWrite) + " " + displayPath(settings.depFilePath) +
                             ": the file name '" + replaceAll(native, "\n", "\\n") +
                             "' holds a line feed, which make can not read");
    }
    if (seen.insert(native).second) names.push_back(native);
  };
  add(settings.outputPath);
  for (const SourceFile& file : sources.files) add(file.path);
  if (extra) {
    for (const std::string& path : *extra) add(path);
  }
  std::string text = escapeForMake(names[0]) + ":";
  for (size_t i = 1; i < names.size(); ++i) text += " \\\n  " + escapeForMake(names[i]);
  text += "\n";
  for (size_t i = 1; i < names.size(); ++i) text += "\n" + escapeForMake(names[i]) + ":\n";
  return text;
}

}  // namespace

void prepareDepFile(const Settings& settings, const PageSources& sources, SharedInputs& shared,
                    OutputFile& output, PageWritten* written,
                    const std::vector<std::string>* extra) {
  const std::string& path = settings.depFilePath;
  std::string text = depFileText(settings, sources, shared, extra);
  makeFolderOf(shared.fileSystem, path, "dependency file", &written->foldersMade);
  output.open(shared.fileSystem, examineOutput(shared.fileSystem, path), path);
  output.requireOpen(kCannotWrite);
  writeOutput(output.sink, text);
  output.finish(kCannotWrite, false);
  written->depFileSize = static_cast<int64_t>(text.size());
}

void commitDepFile(OutputFile& output) { output.commit(kCannotWrite); }

void writeDepFile(const Settings& settings, const PageSources& sources, SharedInputs& shared,
                  PageWritten* written, const std::vector<std::string>* extra) {
  OutputFile output;
  prepareDepFile(settings, sources, shared, output, written, extra);
  commitDepFile(output);
  written->depFile = true;
}

void commitPageAndDepFile(const Settings& settings, const PageSources& sources,
                          SharedInputs& shared, OutputFile& page, const char* cannotWrite,
                          PageWritten* written, const std::vector<std::string>* extra) {
  OutputFile depFile;
  if (!settings.depFilePath.empty()) {
    prepareDepFile(settings, sources, shared, depFile, written, extra);
  }
  page.finish(cannotWrite, true);
  if (depFile.isOpen()) commitDepFile(depFile);
  page.commit(cannotWrite);
  written->depFile = !settings.depFilePath.empty();
  written->output = page.finishedStatus(&written->outputStatus);
  written->sources = sourcesDigest(sources);
}
