#include "fuzz_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "driver/fuzzing.h"
#include "driver/output_file.h"
#include "driver/settings.h"
#include "menu/menu.h"
#include "template/meta_tags.h"
#include "template/render_template.h"

void resetRunState() {
  discardOutputFile();
  settings = Settings();
  MetaTagTable.clear();
  MenuEntryList.clear();
  MenuTemplateTable.clear();
  creditWritten = false;
  resetRenderChain();
}

void openNullOutput() {
  outputFile = fopen("/dev/null", "wb");
  if (!outputFile) abort();
}

void runOneInput(const std::function<void()>& body) {
  resetRunState();
  try {
    body();
  } catch (const RunEnded&) {
    // The run ended with its error message, as it should for a bad input.
  }
  resetRunState();
}

namespace {

std::string folder;

void removeFixtureFolder() {
  std::string command = "rm -rf '" + folder + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", folder.c_str());
}

}  // namespace

const std::string& fixtureFolder() {
  if (folder.empty()) {
    char name[] = "/tmp/velmora-fuzz-XXXXXX";
    if (!mkdtemp(name)) abort();
    folder = name;
    atexit(removeFixtureFolder);
  }
  return folder;
}

std::string writeFixture(const std::string& name, const char* data, size_t size) {
  std::string path = fixtureFolder() + "/" + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (!file || fwrite(data, 1, size, file) != size || fclose(file) != 0) abort();
  return path;
}

std::vector<std::string> splitInput(const uint8_t* data, size_t size, char separator,
                                    size_t maxParts) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (static_cast<char>(data[i]) == separator && parts.size() < maxParts) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  return parts;
}
