/*
 * Checks rebasePath, which rewrites a path written relative to one folder as the same path seen
 * from the starting folder. Tables of path, folder and expected result are run through it:
 * relative folders with no start given, paths that must come back untouched, and absolute folders
 * measured against a start. Results are compared as exact strings, so the choice of slash is
 * tested along with the folders.
 */
#include "paths/rebase_path.h"

#include <gtest/gtest.h>

#include <string>

// The path's own separator wins, then the folder's, then a backslash: "en/index.html" from
// "site\out" turns the folder's backslash into a slash. Each ".." removes one folder, and those
// left over stay in front: "../../x.html" from "out" gives "../x.html".
TEST(RebasePath, TurnsAPathSeenFromARelativeFolderIntoOneSeenFromTheStart) {
  struct Case {
    std::string path;
    std::string dir;
    std::string seen;
  } cases[] = {
      {"index.html", "out", "out\\index.html"},  // a backslash where neither names one
      {"../templates/page.tpl", "out", "templates/page.tpl"},
      {"..\\templates\\page.tpl", "out", "templates\\page.tpl"},
      {"en/index.html", "site\\out", "site/out/en/index.html"},
      {"index.html", "site\\out", "site\\out\\index.html"},
      {"index.html", "site/out/", "site/out/index.html"},
      {"./a/./b.html", "./out/.", "out/a/b.html"},
      {"a//b.html", "out//x", "out/x/a/b.html"},
      {"../../x.html", "out", "../x.html"},
      {"../x.html", "../site", "../x.html"},
      {"x.html", "..", "..\\x.html"},
      {"..", "out", "."},
      {".", "out", "out"},
      {"a.html", "", "a.html"},
      {"a.html", ".", "a.html"},
      {"x", "a/../b", "b/x"},
      {"../../up/x", "a/b/c", "a/up/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rebasePath(c.path, c.dir, ""), c.seen) << c.path << " from " << c.dir;
  }
}

// A drive letter without a slash after it, as in "C:t.tpl", also counts as not relative and is
// left alone.
TEST(RebasePath, LeavesAbsoluteAndEmptyPathsAsTheyAre) {
  for (const char* path : {"", "/srv/t.tpl", "\\t.tpl", "C:\\site\\t.tpl", "c:/t.tpl", "C:t.tpl",
                           "\\\\host\\share\\t.tpl", "\\\\?\\C:\\t.tpl"}) {
    EXPECT_EQ(rebasePath(path, "out", "/home/me"), path);
    EXPECT_EQ(rebasePath(path, "/srv/out", "/home/me"), path);
  }
  EXPECT_TRUE(isAbsolutePath("/a"));
  EXPECT_TRUE(isAbsolutePath("D:\\a"));
  EXPECT_FALSE(isAbsolutePath("a/b"));
  EXPECT_FALSE(isAbsolutePath(".\\b"));
}

// Folders shared with the start drop out, and each one left in the start becomes a "..":
// "/srv/www" seen from "/home/me" shares none, hence "../../srv/www". Drive letters match in
// either case. With no start, a ".." above the root is dropped.
TEST(RebasePath, MakesAnAbsoluteFolderRelativeToTheStartOnTheSameRoot) {
  struct Case {
    std::string path;
    std::string dir;
    std::string start;
    std::string seen;
  } cases[] = {
      {"index.html", "/home/me/site/out", "/home/me/site", "out/index.html"},
      {"../t/p.tpl", "/home/me/site/out", "/home/me/site/", "t/p.tpl"},
      {"index.html", "/srv/www", "/home/me", "../../srv/www/index.html"},
      {"index.html", "/home/me", "/home/me", "index.html"},
      {"../x", "/home/me", "/home/me", "../x"},
      {"a", "/x/../home/./me", "/home/me", "a"},
      {"index.html", "C:\\Site\\out", "c:\\Site", "out\\index.html"},
      {"index.html", "C:/site/out", "C:\\site", "out/index.html"},
      // Another drive, or no starting folder known: the folder stays absolute.
      {"index.html", "D:\\out", "C:\\site", "D:\\out\\index.html"},
      {"index.html", "/srv/out", "", "/srv/out/index.html"},
      {"../../../x", "/srv/out", "", "/x"},
      {"a", "\\\\host\\share\\out", "\\\\host\\share", "out\\a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rebasePath(c.path, c.dir, c.start), c.seen)
        << c.path << " from " << c.dir << " started in " << c.start;
  }
}
