#include "fuzz_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "driver/output_file.h"
#include "text/page_error.h"

void openNullOutput(Page& page) {
  page.output.sink.file = fopen("/dev/null", "wb");
  if (!page.output.sink.file) abort();
}

void runOneInput(const std::function<void(Page& page)>& body) {
  SharedInputs shared;
  Page page;
  page.shared = &shared;
  page.files.cache = &shared.files;
  page.messages.direct = false;
  try {
    body(page);
  } catch (const PageError&) {
    // The page ended with its error message, as it should for a bad input.
  }
  if (page.output.sink.file) fclose(page.output.sink.file);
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
