#include "fuzz_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "page/output_file.h"
#include "text/page_error.h"

namespace {

// Takes the page's bytes and keeps none of them.
class DiscardingHandle : public WriteHandle {
 public:
  bool write(const char*, size_t, std::string*) override { return true; }
  bool setPermissions(uint32_t, std::string*) override { return true; }
  bool setModifiedTime(int64_t, std::string*) override { return true; }
  bool status(FileStatus*, std::string*) override { return false; }
};

DiscardingHandle discarding;
std::unique_ptr<FileSystem> fileSystem = newRealFileSystem();

}  // namespace

void openNullOutput(Page& page) { attachOutput(page.output.sink, &discarding); }

void runOneInput(const std::function<void(Page& page)>& body) {
  SharedInputs shared(*fileSystem);
  Page page;
  page.shared = &shared;
  page.files.cache = &shared.files;
  page.messages.direct = false;
  try {
    body(page);
  } catch (const PageError&) {
    // The page ended with its error message, as it should for a bad input.
  }
  page.output.sink.handle = nullptr;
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
