// Fuzzes the menu loader and the menu renderer together. The input holds three parts split at
// form feeds: the output path (which picks the current entry), the menu file and the menu
// template file.
#include <string>
#include <vector>

#include "fuzz_harness.h"
#include "menu/menu.h"
#include "menu/render_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = splitInput(data, size, '\f', 3);
  parts.resize(3);
  MemoryFileSystem files;
  std::string menuPath = addFixture(files, "menu.txt", parts[1]);
  std::string menuTemplatePath = addFixture(files, "menu.tpl", parts[2]);
  runOneInput(files, [&](Page& page) {
    Menu menu = loadMenu(page.files, menuPath, menuTemplatePath);
    openNullOutput(page);
    renderMenu(MenuOptions{&menu, parts[0], true, true}, page.output.sink, page.messages);
  });
  return 0;
}
