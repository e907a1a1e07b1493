// Where the system's folder watches go as the watch list changes: a watch that the new list
// still needs is kept, never removed and made again (its events would be lost in between).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/file_watch_internal.h"

namespace {

#ifdef _WIN32
const std::string kRoot = "C:\\site";
#else
const std::string kRoot = "/site";
#endif

std::string at(const std::string& below) {
  std::string path = kRoot + "/" + below;
  return cleanPath(path, nativeSeparator());
}

// The system's side: the folders that exist, and every watch added and removed, in order.
struct FakeSystem : SystemFolderWatches {
  std::set<std::string> folders;
  std::vector<std::string> log;
  std::vector<std::string> watched;  // by id - 1
  std::string link, target;          // two names of one folder: one watch, one id
  Added addFolderWatch(const std::string& native, int* id) override {
    if (!folders.count(native)) return Added::Missing;
    for (size_t i = 0; i < watched.size(); ++i) {
      if (!link.empty() && (native == link || native == target) &&
          (watched[i] == link || watched[i] == target)) {
        *id = static_cast<int>(i + 1);
        log.push_back("=" + native);
        return Added::Yes;
      }
    }
    watched.push_back(native);
    *id = static_cast<int>(watched.size());
    log.push_back("+" + native);
    return Added::Yes;
  }
  void removeFolderWatch(int id) override {
    log.push_back("-" + watched[static_cast<size_t>(id) - 1]);
  }
};

}  // namespace

TEST(FolderPlacement, KeepsEveryWatchStillInUseWhenTheListShrinks) {
  FakeSystem system;
  system.folders = {kRoot, at("a"), at("b")};
  FolderPlacement placement(&system);
  // c is missing: the watch of its parent, the site's folder, stands in for it.
  ASSERT_TRUE(placement.set({{at("a/x.html"), at("b/y.html"), at("c/z.html")}, {}}));
  EXPECT_EQ(system.log, (std::vector<std::string>{"+" + at("a"), "+" + at("b"), "+" + kRoot}));
  EXPECT_EQ(placement.systemWatchCount(), 3u);

  system.log.clear();
  ASSERT_TRUE(placement.set({{at("a/x.html"), at("c/z.html")}, {}}));
  EXPECT_EQ(system.log, std::vector<std::string>{"-" + at("b")}) << "a and the stand-in stay";

  system.log.clear();
  ASSERT_TRUE(placement.set({{at("a/x.html")}, {at("a")}}));
  EXPECT_EQ(system.log, std::vector<std::string>{"-" + kRoot})
      << "a, watched whole now as well, keeps its one watch";

  system.log.clear();
  ASSERT_TRUE(placement.set({{kRoot + "/x.html"}, {}}));
  EXPECT_EQ(system.log, (std::vector<std::string>{"+" + kRoot, "-" + at("a")}))
      << "the new watch is made before the old one goes";
  std::set<std::string> paths;
  ASSERT_TRUE(placement.entryChanged(static_cast<int>(system.watched.size()), "x.html", &paths));
  EXPECT_EQ(paths, std::set<std::string>{kRoot + "/x.html"});
}

TEST(FolderPlacement, KeepsAWatchThatAnotherNameOfItsFolderStillUses) {
  FakeSystem system;
  system.folders = {kRoot, at("pages"), at("shared")};
  system.link = at("shared");  // a link to pages: the system gives both names one watch
  system.target = at("pages");
  FolderPlacement placement(&system);
  ASSERT_TRUE(placement.set({{at("pages/a.html"), at("shared/a.html")}, {}}));
  EXPECT_EQ(system.log, (std::vector<std::string>{"+" + at("pages"), "=" + at("shared")}));
  system.log.clear();
  ASSERT_TRUE(placement.set({{at("pages/a.html")}, {}}));
  EXPECT_TRUE(system.log.empty()) << system.log[0];
  std::set<std::string> paths;
  ASSERT_TRUE(placement.entryChanged(1, "a.html", &paths));
  EXPECT_EQ(paths, std::set<std::string>{at("pages/a.html")});
}
