/*
 * Writes a link memory to a file system in memory and reads it back, then reads texts that must
 * give no pages. A page refers to its targets by number, so the target and kind tables have to
 * survive in the same order for those numbers to keep their meaning.
 */
#include "check/link_memory.h"

#include <gtest/gtest.h>

#include "support/memory_file_system.h"

TEST(LinkMemory, IsReadAsItWasWritten) {
  MemoryFileSystem fileSystem;
  LinkMemory memory;
  RememberedPage page;
  page.size = 120;
  // A negative time checks that the sign is kept.
  page.modifiedNanos = -5;
  page.identity = FileIdentity{7, 9};
  page.broken = true;
  page.links = 30;
  page.external = 2;
  // The blank in this name, like the one in the page's path below, must not be taken for a
  // separator.
  page.targets = {memory.numberOf("a b.html", 'F'), memory.numberOf("img", 'D'),
                  memory.numberOf("gone.html", 'N')};
  memory.pages["en/the page.html"] = page;
  memory.pages["empty.html"] = RememberedPage();
  std::string err;
  ASSERT_TRUE(writeLinkMemory(fileSystem, ".velmora-links", memory, &err)) << err;
  LinkMemory read = readLinkMemory(fileSystem, ".velmora-links");
  EXPECT_EQ(read.targets, memory.targets);
  EXPECT_EQ(read.kinds, memory.kinds);
  ASSERT_EQ(read.pages.size(), 2u);
  // operator[] adds an empty page when the name is missing, so a lost name shows up as wrong
  // fields below.
  const RememberedPage& again = read.pages["en/the page.html"];
  EXPECT_EQ(again.size, 120);
  EXPECT_EQ(again.modifiedNanos, -5);
  EXPECT_TRUE(again.identity == (FileIdentity{7, 9}));
  EXPECT_TRUE(again.broken);
  EXPECT_EQ(again.links, 30u);
  EXPECT_EQ(again.external, 2u);
  EXPECT_EQ(again.targets, page.targets);
  EXPECT_TRUE(read.pages["empty.html"].targets.empty());
}

TEST(LinkMemory, AFileCutShortOrOfAnotherFormIsNoMemory) {
  MemoryFileSystem fileSystem;
  // The first text stops inside its last line, with no newline; the second has no T line at all.
  // Neither may yield part of its pages.
  for (const char* text : {"velmora links 1\nT F a.html\nP 1 2 3 4 0 0 0 0\ta.h",
                           "velmora links 1\nP 1 2 3 4 0 0 0 5\ta.html\n", "something else\n"}) {
    fileSystem.addFile(".velmora-links", text);
    EXPECT_TRUE(readLinkMemory(fileSystem, ".velmora-links").pages.empty()) << text;
  }
  EXPECT_TRUE(readLinkMemory(fileSystem, "none").pages.empty());
  EXPECT_EQ(linkMemoryFile("site/.velmora-state"), "site/.velmora-links");
  EXPECT_EQ(linkMemoryFile(".velmora-state"), ".velmora-links");
}
