#include "menu/render_menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/output_file.h"
#include "driver/settings.h"
#include "menu/menu.h"

namespace {

// Runs renderMenuEntry on its own, as a caller outside renderMenu would, and returns the line.
std::string writeEntry(size_t index, MenuEntryRole role) {
  outputFile = tmpfile();
  renderMenuEntry(index, role);
  std::string line(static_cast<size_t>(ftell(outputFile)), '\0');
  rewind(outputFile);
  size_t got = fread(&line[0], 1, line.size(), outputFile);
  line.resize(got);
  fclose(outputFile);
  outputFile = nullptr;
  return line;
}

}  // namespace

// Nothing of one call may linger into the next: the borrowed link comes from the list as it
// is at the time of the call, even when the list changed and its size stayed the same.
TEST(RenderMenuEntry, BorrowsFromTheListAsItIsNow) {
  settings.warnEmptyMenuLink = false;
  MenuTemplateTable = {{kStyleLinkedAncestor, "L|@[MenuTitle]|@[MenuLink]"},
                       {kStyleHeading, "H|@[MenuTitle]|@[MenuLink]"}};
  MenuEntryList = {{"Parent", "", 0}, {"Child", "", 1}, {"Grandchild", "grandchild.html", 2}};
  EXPECT_EQ(writeEntry(0, MenuEntryRole::Ancestor), "L|Parent|grandchild.html\n");
  MenuEntryList[1].link = "child.html";
  EXPECT_EQ(writeEntry(0, MenuEntryRole::Ancestor), "L|Parent|child.html\n");
  MenuEntryList = {{"Parent", "", 0}, {"Sibling", "", 0}, {"Other", "other.html", 0}};
  EXPECT_EQ(writeEntry(0, MenuEntryRole::Ancestor), "H|Parent|\n");
  MenuEntryList.clear();
  MenuTemplateTable.clear();
}
