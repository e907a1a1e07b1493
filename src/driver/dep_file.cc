#include "driver/dep_file.h"

#include <cstdio>
#include <set>
#include <vector>

#include "driver/output_file.h"
#include "driver/page_inputs.h"
#include "platform/file_system.h"
#include "text/fatal_error.h"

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

void writeDepFile(Page& page) {
  const Settings& settings = page.settings;
  std::vector<std::string> inputs;
  std::set<std::string> seen;
  auto add = [&](const std::string& path) {
    std::string native = nativePath(path);
    if (seen.insert(native).second) inputs.push_back(native);
  };
  walkPageInputs(page, [&](const std::string& path, bool) {
    add(path);
    return false;
  });
  // The walk meets the template as a content file, unless "-c __template_file__=..." put
  // another path in its place; the page is rendered from it all the same.
  add(settings.inputPath);
  std::string text = escapeForMake(nativePath(settings.outputPath)) + ":";
  for (const std::string& input : inputs) text += " \\\n  " + escapeForMake(input);
  text += "\n";
  for (const std::string& input : inputs) text += "\n" + escapeForMake(input) + ":\n";

  std::string temporaryPath;
  FILE* file = createTempFileBeside(settings.depFilePath, &temporaryPath);
  if (!file) fatalError("can not write dependency file %s", settings.depFilePath.c_str());
  fwrite(text.data(), 1, text.size(), file);
  if (!putTemporaryFileInPlace(file, temporaryPath, settings.depFilePath)) {
    fatalError("can not write dependency file %s", settings.depFilePath.c_str());
  }
}
