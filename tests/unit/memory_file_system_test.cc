// The in-memory file system's own behaviour, where tests of the layers above rely on it.
#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MemoryFileSystem, AppendsToAFileItMakesWithItsHeaderUpToTheWriteLimit) {
  MemoryFileSystem fs;
  std::string err;
  ASSERT_TRUE(fs.appendToFile("out\\record", "# head\n", "one\n", &err)) << err;
  ASSERT_TRUE(fs.appendToFile("out/record", "# head\n", "two\n", &err)) << err;
  ASSERT_NE(fs.find("out/record"), nullptr);
  EXPECT_EQ(fs.find("out/record")->bytes, "# head\none\ntwo\n");
  // A full disk keeps what fitted: the last line is cut short.
  fs.writeLimit = 17;
  EXPECT_FALSE(fs.appendToFile("out/record", "# head\n", "three\n", &err));
  EXPECT_EQ(err, "No space left on device");
  EXPECT_EQ(fs.find("out/record")->bytes, "# head\none\ntwo\nth");
  fs.addFolder("folder");
  EXPECT_FALSE(fs.appendToFile("folder", "", "x\n", &err));
  EXPECT_EQ(err, "Is a directory");
}

TEST(MemoryFileSystem, ListsAFolderOnceWhenAFileNameSortsBetweenItAndItsFiles) {
  MemoryFileSystem fs;
  fs.addFolder("site");
  fs.addFile("site.menu", "");
  fs.addFile("site/b/page.html", "");
  std::vector<FolderEntry> entries;
  std::string reason;
  ASSERT_EQ(fs.listFolder("", &entries, &reason), ListOutcome::Listed);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "site");
  EXPECT_EQ(entries[0].kind, FileKind::Directory);
  EXPECT_EQ(entries[1].name, "site.menu");
}
