/*
 * Checks the three sources that tell whether a path is a file, a folder or nothing: KnownFiles
 * answers from a list, FolderEntries from a file system, and EitherEntries from two sources
 * together. All are asked with paths relative to the site and written with slashes.
 */
#include "links/site_entries.h"

#include <gtest/gtest.h>

#include "support/memory_file_system.h"

TEST(SiteEntries, AListOfFilesHoldsTheirFolders) {
  KnownFiles files({"index.html", "en/books/book01.html"});
  EXPECT_EQ(files.kind("index.html"), SiteEntries::Kind::File);
  EXPECT_EQ(files.kind("en/books/book01.html"), SiteEntries::Kind::File);
  EXPECT_EQ(files.kind("en"), SiteEntries::Kind::Folder);
  EXPECT_EQ(files.kind("en/books"), SiteEntries::Kind::Folder);
  // "en/book" begins the text of a listed path but ends inside a name, so it is no folder: only
  // whole names count.
  EXPECT_EQ(files.kind("en/book"), SiteEntries::Kind::None);
  EXPECT_EQ(files.kind("book01.html"), SiteEntries::Kind::None);
}

TEST(SiteEntries, AFolderAnswersThroughItsFileSystem) {
  MemoryFileSystem fileSystem;
  fileSystem.addFolder("out");
  // Stored with backslashes and asked for with slashes below, so both must name the same entry.
  fileSystem.addFolder("out\\en");
  fileSystem.addFile("out\\en\\index.html", "x");
  fileSystem.addFile("out\\pipe", "", FileKind::Other);
  FolderEntries folder(fileSystem, "out");
  EXPECT_EQ(folder.kind("en"), SiteEntries::Kind::Folder);
  EXPECT_EQ(folder.kind("en/index.html"), SiteEntries::Kind::File);
  EXPECT_EQ(folder.kind("en/other.html"), SiteEntries::Kind::None);
  EXPECT_EQ(folder.kind("pipe"), SiteEntries::Kind::None);  // no file to serve
  // The batch's pages first, then what the folder holds.
  KnownFiles pages({"new/page.html"});
  EitherEntries both(pages, folder);
  // This page is only in the list, the next one only in the folder, so each source is needed.
  // "new" is a folder solely because the listed page lies in it.
  EXPECT_EQ(both.kind("new/page.html"), SiteEntries::Kind::File);
  EXPECT_EQ(both.kind("en/index.html"), SiteEntries::Kind::File);
  EXPECT_EQ(both.kind("new"), SiteEntries::Kind::Folder);
  EXPECT_EQ(both.kind("gone.html"), SiteEntries::Kind::None);
}
