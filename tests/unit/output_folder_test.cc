/*
 * Checks that makeFolderOf makes the folders above a path, and that a plain file standing where a
 * folder is needed ends in a PageError.
 */
#include "page/output_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_file_system.h"
#include "text/page_error.h"

TEST(MakeFolderOf, MakesEveryMissingLevelAndNamesTheOneInTheWay) {
  MemoryFileSystem fs;
  makeFolderOf(fs, "out/en/hikes/easy.html", "output file");
  for (const char* level : {"out", "out/en", "out/en/hikes"}) {
    const MemoryFileSystem::Entry* entry = fs.find(level);
    ASSERT_NE(entry, nullptr) << level;
    EXPECT_EQ(entry->kind, FileKind::Directory) << level;
  }
  // The last part of the path is the output's own name, so no entry is made for it.
  EXPECT_EQ(fs.find("out/en/hikes/easy.html"), nullptr);
  makeFolderOf(fs, "page.html", "output file");  // the working folder: nothing to make
  fs.addFile("deps", "a file");
  try {
    makeFolderOf(fs, "deps/en/page.d", "dependency file");
    FAIL() << "a file in the way made no error";
  } catch (const PageError& error) {
    // Names deps, the level where the file stands, not the deeper deps/en.
    EXPECT_EQ(error.message, "can not make folder deps for dependency file deps/en/page.d");
    EXPECT_EQ(error.why, "  reason: a file is in the way\n");
  }
}
