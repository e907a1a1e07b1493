// The in-memory file system's own behaviour, where tests of the layers above rely on it.
#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>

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
