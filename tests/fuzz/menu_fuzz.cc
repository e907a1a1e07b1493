// Fuzzes the menu loader and the menu renderer together. The input holds three parts split at
// form feeds: the output path (which picks the current entry), the menu file and the menu
// template file.
#include <string>
#include <vector>

#include "driver/settings.h"
#include "fuzz_harness.h"
#include "menu/menu.h"
#include "menu/render_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = splitInput(data, size, '\f', 3);
  parts.resize(3);
  std::string menuPath = writeFixture("menu.txt", parts[1].data(), parts[1].size());
  std::string menuTemplatePath = writeFixture("menu.tpl", parts[2].data(), parts[2].size());
  runOneInput([&] {
    settings.outputPath = parts[0];
    settings.menuPath = menuPath;
    settings.menuTemplatePath = menuTemplatePath;
    loadMenu();
    openNullOutput();
    renderMenu();
  });
  return 0;
}
