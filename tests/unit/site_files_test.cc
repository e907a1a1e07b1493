/*
 * Checks how servedPathOf() turns the path of a written page into the path the server gives it, or
 * reports that it lies outside the served folder. Relative paths start from that folder, and full
 * ones are measured against it.
 */
#include "serve/site_files.h"

#include <gtest/gtest.h>

#include <string>

#include "support/alias_file_system.h"

namespace {

// Dots are worked out before the path is judged, so "../site/sub/x.html" leaves the folder, comes
// back in and counts as inside. The folder itself is no page: "", "a/.." and "/site" all end there
// and are refused.
TEST(ServedPathOf, NamesEachPageAsTheServerServesIt) {
  AliasFileSystem files;
  files.addFile("site/a/x.html", "");
  files.addFile("site/sub/x.html", "");
  files.addFile("site/x.html", "");
  files.addFile("other/y.html", "");
  ServedFolder folder;
  std::string err;
  ASSERT_TRUE(openServedFolder(files, "site", &folder, &err)) << err;
  struct Case {
    const char* output;
    const char* served;  // null: outside the folder
  } cases[] = {
      {"x.html", "x.html"},
      {"./x.html", "x.html"},
      {"a/x.html", "a/x.html"},
      {"a\\x.html", "a/x.html"},
      {"sub/../x.html", "x.html"},
      {"sub\\.\\..\\a\\x.html", "a/x.html"},
      {"new/page.html", "new/page.html"},  // not made yet (a failed page)
      {"../site/sub/x.html", "sub/x.html"},
      {"../other/y.html", nullptr},
      {"..", nullptr},
      {"", nullptr},
      {"a/..", nullptr},
      {"/site/sub/x.html", "sub/x.html"},
      {"/site/sub/../new.html", "new.html"},
      {"/site", nullptr},
      {"/other/y.html", nullptr},
  };
  for (const Case& c : cases) {
    std::string path;
    bool inside = servedPathOf(folder, c.output, &path);
    EXPECT_EQ(inside, c.served != nullptr) << c.output << " -> " << path;
    // served is null for paths outside, and a string must not be compared with a null pointer.
    if (inside && c.served) {
      EXPECT_EQ(path, c.served) << c.output;
    }
  }
}

}  // namespace
