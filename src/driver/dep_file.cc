#include "driver/dep_file.h"

#include <set>

#include "driver/output_file.h"
#include "platform/file_system.h"
#include "text/fatal_error.h"
#include "text/strings.h"

namespace {
const char kCannotWrite[] = "can not write dependency file";
}  // namespace

std::string escapeForMake(const std::string& path) {
  std::string escaped;
  size_t backslashes = 0;
  for (char c : path) {
    if (c == ' ' || c == '\t' || c == '#') {
      // Doubles the backslashes just before the blank or '#' and adds one to escape it: one
      // backslash and a blank come out as three backslashes and the blank. Backslashes elsewhere
      // stay single.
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

// The dependency file's text for the page's `inputs`; fatal when a name holds a line feed,
// which make's syntax cannot hold.
std::string depFileText(const Settings& settings, const std::vector<std::string>& inputs) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  auto add = [&](const std::string& path) {
    std::string native = nativePath(path);
    if (native.find('\n') != std::string::npos) {
      fatalError("%s %s: the file name '%s' holds a line feed, which make can not read",
                 kCannotWrite, displayPath(settings.depFilePath).c_str(),
                 replaceAll(native, "\n", "\\n").c_str());
    }
    if (seen.insert(native).second) names.push_back(native);
  };
  add(settings.outputPath);
  for (const std::string& input : inputs) add(input);
  // The walk meets the template as a content file, unless "-c __template_file__=..." put
  // another path in its place; the page is rendered from it all the same.
  add(settings.inputPath);
  std::string text = escapeForMake(names[0]) + ":";
  for (size_t i = 1; i < names.size(); ++i) text += " \\\n  " + escapeForMake(names[i]);
  text += "\n";
  for (size_t i = 1; i < names.size(); ++i) text += "\n" + escapeForMake(names[i]) + ":\n";
  return text;
}

}  // namespace

void prepareDepFile(Page& page, const std::vector<std::string>& inputs, OutputFile& output) {
  const std::string& path = page.settings.depFilePath;
  std::string text = depFileText(page.settings, inputs);
  output.open(page.shared->fileSystem, examineOutput(page.shared->fileSystem, path), path);
  output.requireOpen(kCannotWrite);
  writeOutput(output.sink, text);
  output.finish(kCannotWrite, false);
}

void commitDepFile(OutputFile& output) { output.commit(kCannotWrite); }

void writeDepFile(Page& page, const std::vector<std::string>& inputs) {
  OutputFile output;
  prepareDepFile(page, inputs, output);
  commitDepFile(output);
}
