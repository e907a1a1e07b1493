// Fuzzes the command-line scan and the checks that follow it: the input is the argument list,
// one argument per NUL-separated part. The fake file system holds a few of the files that the
// seeds and the dictionary name, and a folder, so that the checks that compare files (an
// output that is an input, a dependency file that is one) find something to compare. Nothing
// is generated, so no file is ever written.
#include <string>
#include <vector>

#include "fuzz_harness.h"
#include "page/command_line.h"
#include "page/written_files.h"

namespace {

const char* const kFiles[] = {"page.tpl", "page.html", "body.html", "menu.txt",
                              "menu.tpl", "page.d",    "same",      "index.html"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments = {"velmora"};
  if (size > 0) {
    for (const std::string& argument : splitInput(data, size, '\0', static_cast<size_t>(-1))) {
      arguments.push_back(argument);
    }
  }
  MemoryFileSystem files;
  for (const char* name : kFiles) files.addFile(name, "x");
  files.addFolder("pages");
  runOneInput(files, [&](Page& page) {
    RunOptions run;
    scanCommandLine(arguments, &run, &page.settings);
    OutputTarget output;
    if (!page.settings.outputPath.empty()) {
      output = examineOutput(page.shared->fileSystem, page.settings.outputPath);
    }
    requirePageFiles(page.settings);
    refuseOutputAsInput(page.settings, output, page.files);
    requireMenuTemplate(page.settings);
    refuseDepFileAsInput(page.settings, page.files, page.shared->fileSystem);
  });
  return 0;
}
