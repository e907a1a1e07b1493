// Fuzzes the making of a page through the entry the tool itself calls for a page: the input is
// the template; the content files, included files and the menu come from a small fixed set,
// among them a file without body tags and a file that includes itself. The page and its
// dependency file are written beside the fixtures; the page is removed before every input, so
// that every input makes it anew.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_harness.h"
#include "page/command_line.h"
#include "page/make_page.h"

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

std::string fixturePath(const char* name) { return fixtureFolder() + "/" + name; }

// The page's options past its template: each names a fixture file, after a content label where
// it has one.
const char* const kOptions[][3] = {
    {"-o", "", "index.html"},      {"-d", "", "index.d"},        {"-m", "", "menu.txt"},
    {"-mt", "", "menu.tpl"},       {"-c", "main=", "main.html"}, {"-c", "defs=", "defs.html"},
    {"-c", "bad=", "nobody.html"}, {"-c", "loop=", "loop.html"},
};

void writeFixtures() {
  for (const Fixture& fixture : kFixtures) {
    writeFixture(fixture.name, fixture.text, strlen(fixture.text));
  }
  // The menu links to the page as its output path names it, so that its entry is the current one.
  std::string menu = "Home//index.html\nDocs\n\tGuide//guide.html\n\tIndex//" +
                     fixturePath("index.html") + "\nEnd//end.html\n";
  writeFixture("menu.txt", menu.data(), menu.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool written = (writeFixtures(), true);
  (void)written;
  std::string templatePath = writeFixture("page.tpl", reinterpret_cast<const char*>(data), size);
  unlink(fixturePath("index.html").c_str());
  std::vector<std::string> args = {"velmora", "-v", "-s", "http://example.org", "-i", templatePath};
  for (const auto& option : kOptions) {
    args.push_back(option[0]);
    args.push_back(option[1] + fixturePath(option[2]));
  }
  runOneInput([&](Page& page) {
    RunOptions run;
    scanCommandLine(args, &run, &page.settings);
    makePage(page);
  });
  return 0;
}
