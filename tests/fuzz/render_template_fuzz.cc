// Fuzzes the renderer with its meta-tags and sections: the input is the template text; the
// content files, included files and the menu come from a small fixed set, among them a file
// without body tags and a file that includes itself. The run goes as a page is made, and the
// walk over the page's inputs (the up-to-date scan) reads the same template.
#include <cstring>
#include <string>

#include "driver/generate_output.h"
#include "fuzz_harness.h"
#include "menu/menu.h"
#include "template/meta_tags.h"
#include "template/render_template.h"
#include "text/read_file.h"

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
    {"menu.txt",
     "Home//index.html\nDocs\n\tGuide//guide.html\n\tIndex//index.html\nEnd//end.html\n"},
    {"menu.tpl",
     "N0: <a href=\"@[MenuLink]\">@[MenuTitle]</a>\nN1: - @[MenuTitle]\n"
     "S0: [@[MenuTitle]]\nS1: - [@[MenuTitle]]\nH0: (@[MenuTitle])\n"
     "L0: <b>@[MenuLink]</b>\n"},
};

std::string fixturePath(const char* name) { return fixtureFolder() + "/" + name; }

void writeFixtures() {
  for (const Fixture& fixture : kFixtures) {
    writeFixture(fixture.name, fixture.text, strlen(fixture.text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool written = (writeFixtures(), true);
  (void)written;
  std::string templatePath = writeFixture("page.tpl", reinterpret_cast<const char*>(data), size);
  runOneInput([&](Page& page) {
    Settings& settings = page.settings;
    settings.inputPath = templatePath;
    settings.inputDir = fixtureFolder();
    settings.outputPath = "index.html";
    settings.sitePrefix = "http://example.org";
    settings.menuPath = fixturePath("menu.txt");
    settings.menuTemplatePath = fixturePath("menu.tpl");
    settings.contentFiles["main"] = fixturePath("main.html");
    settings.contentFiles["defs"] = fixturePath("defs.html");
    settings.contentFiles["bad"] = fixturePath("nobody.html");
    settings.contentFiles["loop"] = fixturePath("loop.html");
    startSources(page);
    completeSources(page.files, page.sources);
    collectMetaTags(page.files, page.sources, &page.metaTags);
    page.menu = sharedMenu(page);
    PageError error;
    FileText text = sourceText(page.files, page.sources, settings.inputPath, &error);
    if (!text) throw error;
    openNullOutput(page);
    renderTemplate(renderInputOf(page), page.render, page.files, page.output.sink, page.messages,
                   text);
  });
  return 0;
}
