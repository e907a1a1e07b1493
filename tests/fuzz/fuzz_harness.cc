#include "fuzz_harness.h"

#include <cstdlib>

#include "page/command_line.h"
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

// A folder below the fake's working folder, so that pages and their links have a folder of
// their own, as most sites' pages do.
const char kFixtureFolder[] = "site";

const char kOldPage[] = "the page before this input";

}  // namespace

void openNullOutput(Page& page) { attachOutput(page.output.sink, &discarding); }

void runOneInput(FileSystem& files, const std::function<void(Page& page)>& body) {
  SharedInputs shared(files);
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

std::string fixturePath(const std::string& name) {
  return std::string(kFixtureFolder) + "/" + name;
}

std::string addFixture(MemoryFileSystem& files, const std::string& name, const std::string& bytes) {
  std::string path = fixturePath(name);
  files.addFile(path, bytes);
  return path;
}

std::string addOlderPage(MemoryFileSystem& files, const std::string& name) {
  std::string path = addFixture(files, name, kOldPage);
  files.tick();
  return path;
}

void makeInPlaceOfOlderPage(MemoryFileSystem& files, const std::vector<std::string>& args,
                            const std::string& pagePath) {
  const uint64_t oldPage = files.find(pagePath)->index;
  runOneInput(files, [&](Page& page) {
    RunOptions run;
    scanCommandLine(args, &run, &page.settings);
    PageOutcome outcome = makePage(page);
    const MemoryFileSystem::Entry* made = files.find(pagePath);
    if (!made || made->kind != FileKind::Regular) abort();
    bool untouched = made->index == oldPage && made->bytes == kOldPage;
    if ((outcome == PageOutcome::Made) == untouched) abort();
    if (outcome == PageOutcome::UpToDate) abort();  // its sources are all newer
  });
}

std::vector<std::string> splitInput(const uint8_t* data, size_t size, char separator,
                                    size_t maxParts) {
  // Starting with one part makes empty input give one empty part. With maxParts 3, "a,b,c,d" split
  // at commas gives "a", "b" and "c,d".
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
