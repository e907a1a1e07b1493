#include "menu/render_menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Keeps what is written to it.
class TextHandle : public WriteHandle {
 public:
  bool write(const char* data, size_t size, std::string*) override {
    text.append(data, size);
    return true;
  }
  bool setPermissions(uint32_t, std::string*) override { return true; }
  bool setModifiedTime(int64_t, std::string*) override { return true; }
  bool status(FileStatus*, std::string*) override { return false; }
  std::string text;
};

// Runs renderMenuEntry on its own, as a caller outside renderMenu would, and returns the line.
std::string writeEntry(const Menu& menu, size_t index, MenuEntryRole role) {
  std::string page = "page.html";
  MenuOptions options{&menu, page, false, false};
  TextHandle handle;
  OutputSink sink;
  attachOutput(sink, &handle);
  Messages messages;
  renderMenuEntry(options, index, role, sink, messages);
  flushOutput(sink);
  return handle.text;
}

MenuEntry entry(const char* title, const char* link, int32_t level) {
  return MenuEntry(title, link, level, nullptr);
}

}  // namespace

// Nothing of one call may linger into the next: the borrowed link comes from the list as it
// is at the time of the call, even when the list changed and its size stayed the same.
TEST(RenderMenuEntry, BorrowsFromTheListAsItIsNow) {
  Menu menu;
  menu.templates = {{{MenuStyle::LinkedAncestor, 0}, "L|@[MenuTitle]|@[MenuLink]"},
                    {{MenuStyle::Heading, 0}, "H|@[MenuTitle]|@[MenuLink]"}};
  menu.entries = {entry("Parent", "", 0), entry("Child", "", 1),
                  entry("Grandchild", "grandchild.html", 2)};
  EXPECT_EQ(writeEntry(menu, 0, MenuEntryRole::Ancestor), "L|Parent|grandchild.html\n");
  menu.entries[1].link = "child.html";
  EXPECT_EQ(writeEntry(menu, 0, MenuEntryRole::Ancestor), "L|Parent|child.html\n");
  menu.entries = {entry("Parent", "", 0), entry("Sibling", "", 0), entry("Other", "other.html", 0)};
  EXPECT_EQ(writeEntry(menu, 0, MenuEntryRole::Ancestor), "H|Parent|\n");
}
