// Fuzzes the making of a page through the entry the tool itself calls for a page: the input is
// the template; the content files, included files and the menu come from a small fixed set,
// among them a file without body tags and a file that includes itself. Every input lays them
// out in a fake file system of its own beside an older page, which the input's page replaces
// (with its dependency file): a page that fails leaves the older page whole, and no page leaves
// a temporary file behind.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_harness.h"
#include "platform/folders.h"

namespace {

struct Fixture {
  const char* name;
  const char* text;
};

const Fixture kFixtures[] = {
    {"main.html",
     "<html><body>Main @[Tag:title] @[Include:part.html]@[If:flag]F@[Else]f@[End]</body></html>"},
    {"defs.html", "@[DefTag:title:Hello]@[DefTag:flag]@[DefTag:empty:]<BODY>defs</BODY>"},
    {"nobody.html", "no body tags here @[Tag:title]"},
    {"part.html", "part @[If:title]T@[If:none]N@[End]@[Else]E@[End] @[RelativeURL]\n"},
    {"deep.html", "@[Include:part.html]@[Include:part.html]"},
    {"loop.html", "x@[Include:loop.html]"},
    {"menu.tpl",
     "N0: <a href=\"@[MenuLink]\">@[MenuTitle]</a>\nN1: - @[MenuTitle]\n"
     "S0: [@[MenuTitle]]\nS1: - [@[MenuTitle]]\nH0: (@[MenuTitle])\n"
     "L0: <b>@[MenuLink]</b>\n"},
};

// The page's options past its template: each names a fixture file, after a content label where
// it has one.
const char* const kOptions[][3] = {
    {"-o", "", "index.html"},      {"-d", "", "index.d"},        {"-m", "", "menu.txt"},
    {"-mt", "", "menu.tpl"},       {"-c", "main=", "main.html"}, {"-c", "defs=", "defs.html"},
    {"-c", "bad=", "nobody.html"}, {"-c", "loop=", "loop.html"},
};

void addFixtures(MemoryFileSystem& files) {
  for (const Fixture& fixture : kFixtures) addFixture(files, fixture.name, fixture.text);
  // The menu links to the page as its output path names it, so that its entry is the current one.
  addFixture(files, "menu.txt",
             "Home//index.html\nDocs\n\tGuide//guide.html\n\tIndex//" + fixturePath("index.html") +
                 "\nEnd//end.html\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFileSystem files;
  std::string pagePath = addOlderPage(files, "index.html");
  addFixtures(files);
  std::string templatePath =
      addFixture(files, "page.tpl", std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> args = {"velmora", "-v", "-s", "http://example.org", "-i", templatePath};
  for (const auto& option : kOptions) {
    args.push_back(option[0]);
    args.push_back(option[1] + fixturePath(option[2]));
  }
  makeInPlaceOfOlderPage(files, args, pagePath);
  for (const auto& entry : files.files()) {
    std::string::size_type slash = entry.first.rfind('/');
    if (isOwnTemporaryName(entry.first.substr(slash == std::string::npos ? 0 : slash + 1))) {
      abort();
    }
  }
  return 0;
}
