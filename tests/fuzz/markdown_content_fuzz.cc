// Fuzzes a page made from a Markdown content file through the entry the tool itself calls for a
// page: the input is the .md file (front matter, tags in text and in code, bytes of any kind);
// the template and the files it includes come from a small fixed set. Every input lays them
// out in a fake file system of its own beside an older page, which the input's page replaces
// (with its dependency file): a page that fails leaves the older page whole.
#include <string>
#include <vector>

#include "fuzz_harness.h"

namespace {

struct Fixture {
  const char* name;
  const char* text;
};

const Fixture kFixtures[] = {
    {"page.tpl", "<html><head><title>@[Tag:title]</title></head>\n<body>@[Content:main]</body>"},
    {"part.html", "part @[If:title]T@[Else]E@[End] @[Include:inner.html]\n"},
    {"inner.html", "<b>inner</b>"},
    {"side.html", "<body>side @[Tag:title]</body>"},
    {"loop.md", "@[Content:loop]"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFileSystem files;
  std::string pagePath = addOlderPage(files, "index.html");
  for (const Fixture& fixture : kFixtures) addFixture(files, fixture.name, fixture.text);
  std::string post =
      addFixture(files, "post.md", std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> args = {"velmora", "-v",
                                   "-s",      "http://example.org",
                                   "-i",      fixturePath("page.tpl"),
                                   "-o",      pagePath,
                                   "-d",      fixturePath("index.d"),
                                   "-c",      "main=" + post,
                                   "-c",      "side=" + fixturePath("side.html"),
                                   "-c",      "loop=" + fixturePath("loop.md")};
  makeInPlaceOfOlderPage(files, args, pagePath);
  return 0;
}
