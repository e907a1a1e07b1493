/*
 * Checks how a path pattern is parsed, walked through folders and turned into one set of arguments
 * per file found. The walk sees folders only through a lister function, so a tree in memory stands
 * in for the disk and counts the listings. Most tests fill that tree, run findFiles or
 * expandPatternLine on it, and compare the files, their order, the names skipped and the folders
 * listed. The same walk is also run on several threads and has to give the same result. Counts add
 * up in the tree until a test clears them.
 */
#include "paths/page_patterns.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "batch/parallel_lines.h"

namespace {

// A tree of folders held in memory: each folder's entries by its path (slashes, no final one;
// "" is the working folder). Counts how often each folder is listed.
struct FakeTree {
  std::map<std::string, std::vector<FolderEntry>> folders;
  std::map<std::string, std::string> unreadable;  // folder -> reason
  std::map<std::string, int> listed;

  // Adds a file at `path` and every folder above it.
  void file(std::string path, FileKind kind = FileKind::Regular) {
    // Folders are keyed with slashes alone. A name that itself holds a backslash therefore cannot
    // be added here; tests that want one call add directly.
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    add(folder, {path.substr(slash == std::string::npos ? 0 : slash + 1), kind, false});
  }
  // Adds a link named `path` to a folder that holds the files `names`.
  void linkedFolder(const std::string& path, const std::vector<std::string>& names) {
    // The path has to hold a slash, since the part before it names the folder that gets the link.
    // The link's own files go straight into the map, without the check for duplicates that add
    // makes.
    std::string::size_type slash = path.rfind('/');
    add(path.substr(0, slash), {path.substr(slash + 1), FileKind::Directory, true});
    for (const std::string& name : names) folders[path].push_back({name, FileKind::Regular, false});
  }
  // Registers the entry and then, by calling itself, each folder above it up to the working
  // folder: p/sub/b.html adds b.html to p/sub, sub to p, and p to "".
  void add(const std::string& folder, const FolderEntry& entry) {
    std::vector<FolderEntry>& entries = folders[folder];
    for (const FolderEntry& e : entries) {
      // A name already present was registered together with the folders above it, so the climb can
      // stop. The first entry wins: a link stays a link when a file is added below it later.
      if (e.name == entry.name) return;
    }
    entries.push_back(entry);
    if (folder.empty()) return;
    std::string::size_type slash = folder.rfind('/');
    add(slash == std::string::npos ? "" : folder.substr(0, slash),
        {folder.substr(slash == std::string::npos ? 0 : slash + 1), FileKind::Directory, false});
  }

  FolderLister lister() {
    // The function keeps a pointer to this tree, so the tree has to outlive it. Calls change the
    // counts, so they must not overlap on several threads.
    return [this](const std::string& path, std::vector<FolderEntry>* entries, std::string* reason) {
      std::string key = path;
      for (char& c : key) {
        if (c == '\\') c = '/';
      }
      while (!key.empty() && key.back() == '/') key.pop_back();
      // Counted before the outcome is known, so failed and missing folders show up in the counts
      // as well.
      ++listed[key];
      if (unreadable.count(key)) {
        *reason = unreadable[key];
        return ListOutcome::Failed;
      }
      auto found = folders.find(key);
      if (found == folders.end()) {
        *reason = "No such file or directory";
        return ListOutcome::Missing;
      }
      // In no particular order, as a real listing gives them.
      *entries = std::vector<FolderEntry>(found->second.rbegin(), found->second.rend());
      return ListOutcome::Listed;
    };
  }
};

std::vector<std::string> paths(const std::vector<FoundFile>& found) {
  std::vector<std::string> list;
  for (const FoundFile& file : found) list.push_back(file.path);
  return list;
}

std::vector<FoundFile> find(FakeTree& tree, const std::string& text) {
  PathPattern pattern;
  std::string error, reason;
  // A failure is reported but does not end the test, as this function returns a value. Skipped
  // names are not asked for here.
  EXPECT_TRUE(parsePattern(text, {}, &pattern, &error)) << error;
  std::vector<FoundFile> found;
  EXPECT_TRUE(findFiles(pattern, tree.lister(), &found, &error, &reason)) << error;
  return found;
}

// No star counts as quoted and no argument as an output; tests that need quotedStars or written
// set them afterwards.
LineArguments line(const std::vector<std::string>& args) { return LineArguments{args, {}, {}}; }

}  // namespace

TEST(FindFiles, FindsFilesInByteOrderOfTheNamesFolderByFolder) {
  FakeTree tree;
  // The names are chosen to tell orders apart. 'B' is a smaller byte than 'a'; the folder "a"
  // sorts before "a-b.html", so a/z.html comes ahead of it; and the byte 0xC3 comes last only when
  // bytes are compared as unsigned.
  for (const char* path : {"pages/b.html", "pages/a.html", "pages/a/z.html", "pages/a-b.html",
                           "pages/B.html", "pages/\xc3\xa9.html", "pages/a/y.txt"}) {
    tree.file(path);
  }
  // Names compare as unsigned bytes, and a folder's files come where its name sorts.
  EXPECT_EQ(paths(find(tree, "pages/**.html")),
            std::vector<std::string>({"pages/B.html", "pages/a/z.html", "pages/a-b.html",
                                      "pages/a.html", "pages/b.html", "pages/\xc3\xa9.html"}));
  EXPECT_EQ(paths(find(tree, "pages/*.html")),
            std::vector<std::string>({"pages/B.html", "pages/a-b.html", "pages/a.html",
                                      "pages/b.html", "pages/\xc3\xa9.html"}));
}

TEST(FindFiles, ListsEachFolderThatMayHoldAMatchOnceAndNoOther) {
  FakeTree tree;
  for (const char* path : {"site/pages/en/a.html", "site/pages/en/hikes/b.html",
                           "site/pages/de/c.html", "site/pages/x.html", "site/assets/img/l.png"}) {
    tree.file(path);
  }
  // The folders written out ahead of the first wildcard are not listed on the way: the walk starts
  // in site/pages, and site itself does not appear in the counts.
  find(tree, "site/pages/*.html");
  EXPECT_EQ(tree.listed, (std::map<std::string, int>{{"site/pages", 1}}));
  // The counts of the walk before would otherwise be added to those of the next one.
  tree.listed.clear();
  EXPECT_EQ(paths(find(tree, "site/pages/*/*.html")),
            std::vector<std::string>({"site/pages/de/c.html", "site/pages/en/a.html"}));
  EXPECT_EQ(tree.listed, (std::map<std::string, int>{
                             {"site/pages", 1}, {"site/pages/de", 1}, {"site/pages/en", 1}}));
  tree.listed.clear();
  EXPECT_EQ(find(tree, "site/**.html").size(), 4u);
  // The seven are site, site/pages, its en, en/hikes and de, site/assets and site/assets/img. The
  // assets hold no page, but '**' cannot know that without looking.
  EXPECT_EQ(tree.listed.size(), 7u);  // every folder below site/, each once
  for (const auto& folder : tree.listed) EXPECT_EQ(folder.second, 1) << folder.first;
}

TEST(FindFiles, LeavesOutHiddenNamesFoldersAndLinksThatStarsWouldCross) {
  FakeTree tree;
  for (const char* path :
       {"p/a.html", "p/.draft.html", "p/.git/x.html", "p/sub/.y.html", "p/sub/b.html"}) {
    tree.file(path);
  }
  tree.file("p/folder.html/inside.txt");  // a folder whose name matches is no file
  tree.file("p/fifo.html", FileKind::Other);
  tree.linkedFolder("p/up", {"c.html"});
  EXPECT_EQ(paths(find(tree, "p/**.html")), std::vector<std::string>({"p/a.html", "p/sub/b.html"}));
  // Leaving their files out is not enough: the hidden folder and the linked one must not even be
  // listed.
  EXPECT_EQ(tree.listed.count("p/.git"), 0u);
  EXPECT_EQ(tree.listed.count("p/up"), 0u);
  // A '*' or a name goes into the link.
  EXPECT_EQ(paths(find(tree, "p/*/c.html")), std::vector<std::string>({"p/up/c.html"}));
  EXPECT_EQ(paths(find(tree, "p/up/*.html")), std::vector<std::string>({"p/up/c.html"}));
  // A dot written in the pattern takes hidden names, which a star alone does not. The folder .git
  // matches as well but is no file, so it is not found.
  EXPECT_EQ(paths(find(tree, "p/.*")), std::vector<std::string>({"p/.draft.html"}));
}

// What a pattern takes but is no page: a file that is not a regular one, whose reading could
// wait for good (a FIFO waits for a writer); a name with a backslash, which velmora would read as
// two names; a link to a folder, which a '**' does not go into. Each is skipped once, where the
// pattern would have taken it, in the order of the walk; what the pattern would not take is not
// named.
TEST(FindFiles, SkipsWhatThePatternTakesButIsNoPage) {
  FakeTree tree;
  tree.file("p/a.html");
  tree.file("p/fifo.html", FileKind::Other);  // or a socket, a device, a dangling link
  tree.file("p/fifo.txt", FileKind::Other);
  // Added directly, because file would turn the backslash into a slash and make a folder b of it.
  tree.add("p", {"b\\c.html", FileKind::Regular, false});
  tree.add("p", {"b\\c.txt", FileKind::Regular, false});
  tree.add("p", {"d\\e", FileKind::Directory, false});
  // The folder gets a matching file, so that a walk that went into it by mistake could show up.
  tree.folders["p/d\\e"] = {{"f.html", FileKind::Regular, false}};
  tree.linkedFolder("p/up", {"c.html"});
  tree.file("p/sub/g.html");
  struct Case {
    const char* pattern;
    std::vector<std::string> found;
    std::vector<std::string> skipped;  // the name at its place: "path|name|why"
  } cases[] = {
      {"p/**.html",
       {"p/a.html", "p/sub/g.html"},
       {"p/|b\\c.html|backslash", "p/|d\\e|backslash", "p/|fifo.html|not a file", "p/|up|link"}},
      {"p/*.html", {"p/a.html"}, {"p/|b\\c.html|backslash", "p/|fifo.html|not a file"}},
      // b\c.html read as p/b/c.html, d\e as a folder of its own
      {"p/*/c.html", {"p/up/c.html"}, {"p/|b\\c.html|backslash", "p/|d\\e|backslash"}},
      {"p/**/*.html",
       {"p/a.html", "p/sub/g.html"},
       {"p/|b\\c.html|backslash", "p/|d\\e|backslash", "p/|fifo.html|not a file", "p/|up|link"}},
      {"p/*.txt", {}, {"p/|b\\c.txt|backslash", "p/|fifo.txt|not a file"}},
      {"p/sub/*.html", {"p/sub/g.html"}, {}},
  };
  for (const Case& c : cases) {
    PathPattern pattern;
    std::string error, reason;
    ASSERT_TRUE(parsePattern(c.pattern, {}, &pattern, &error)) << error;
    std::vector<FoundFile> found;
    std::vector<SkippedName> skipped;
    ASSERT_TRUE(findFiles(pattern, tree.lister(), &found, &error, &reason, &skipped)) << error;
    EXPECT_EQ(paths(found), c.found) << c.pattern;
    std::vector<std::string> named;
    for (const SkippedName& name : skipped) {
      const char* why = name.why == SkippedName::Why::NotAFile          ? "not a file"
                        : name.why == SkippedName::Why::BackslashInName ? "backslash"
                                                                        : "link";
      // nameAt is the offset in the path at which the name starts, so the bar shows where the
      // folder ends: for p/b\c.html it has to be 2, which keeps b\c.html whole instead of
      // splitting it at the backslash.
      named.push_back(name.path.substr(0, name.nameAt) + "|" + name.path.substr(name.nameAt) + "|" +
                      why);
    }
    EXPECT_EQ(named, c.skipped) << c.pattern;
  }
  // Nothing is listed through a name with a backslash: "p/d\e" would be read as p/d/e.
  EXPECT_EQ(tree.listed.count("p/d\\e"), 0u);
  // The lister turns backslashes into slashes before it counts, so a listing of that folder would
  // appear under this key.
  EXPECT_EQ(tree.listed.count("p/d/e"), 0u);
}

TEST(FindFiles, AMissingFolderHoldsNothingAndAnUnreadableOneIsAnError) {
  FakeTree tree;
  tree.file("p/en/a.html");
  tree.file("p/de/b.html");
  EXPECT_TRUE(find(tree, "nothing/*.html").empty());
  // Set only after the search above, as a folder that cannot be read fails the whole search, while
  // one that does not exist is simply empty.
  tree.unreadable["p/de"] = "Permission denied";
  PathPattern pattern;
  std::string error, reason;
  ASSERT_TRUE(parsePattern("p/**.html", {}, &pattern, &error));
  std::vector<FoundFile> found;
  EXPECT_FALSE(findFiles(pattern, tree.lister(), &found, &error, &reason));
  EXPECT_EQ(error, "cannot read the folder p/de");
  EXPECT_EQ(reason, "Permission denied");
  // The working folder is named as such.
  tree.unreadable[""] = "Permission denied";
  ASSERT_TRUE(parsePattern("*.html", {}, &pattern, &error));
  EXPECT_FALSE(findFiles(pattern, tree.lister(), &found, &error, &reason));
  // The tree's key for the working folder is the empty string, which would leave the message
  // without a name; it reads "." instead.
  EXPECT_EQ(error, "cannot read the folder .");
}

TEST(FindPatternPlace, TakesTheFirstInputWithAWildcardThatIsNotQuoted) {
  LineArguments args = line({"-o", "*.html", "-c", "side=s/*.html", "-c", "main=p/*.html"});
  // Each place is the index of an argument and the offset at which its path starts, here 5 in
  // both, behind "side=" and "main=". The -o value holds a star too but is not among the inputs,
  // so it cannot be chosen.
  std::vector<InputPlace> inputs = {{3, 5}, {5, 5}};
  InputPlace place{0, 0};
  ASSERT_TRUE(findPatternPlace(args, inputs, &place));
  EXPECT_EQ(place.arg, 3u);
  args.quotedStars = {{3, 7}};  // the '*' of "side=s/*.html" was written in quotes
  ASSERT_TRUE(findPatternPlace(args, inputs, &place));
  EXPECT_EQ(place.arg, 5u);
  // A '*' in a label or in an output alone makes no pattern: the line stays one page.
  EXPECT_FALSE(findPatternPlace(line({"-o", "*.html", "-c", "m*=p/a.html"}), {{3, 3}}, &place));
}

TEST(ExpandPatternLine, MakesOnePagePerFileWithTheOtherWildcardsFilledIn) {
  FakeTree tree;
  tree.file("pages/en/hikes/easy.html");
  tree.file("pages/en/index.html");
  tree.file("pages/index.html");
  // What '**' takes from a file, such as en/hikes/easy, is filled into the other arguments that
  // hold a '**', inputs and outputs alike; an argument without wildcards is carried over
  // unchanged.
  LineArguments args = line({"-c", "main=pages/**.html", "-o", "**.html", "-d", "../deps/**.d",
                             "-c", "side=sides/**.html", "-s", "https://x.example"});
  std::vector<FoundPage> pages;
  std::string error, reason;
  ASSERT_TRUE(
      expandPatternLine(args, {{1, 5}, {7, 5}}, {1, 5}, tree.lister(), &pages, &error, &reason))
      << error;
  // The length is checked with ASSERT because the lines below index the pages and would read past
  // the end of a shorter vector.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].file, "pages/en/hikes/easy.html");
  EXPECT_EQ(pages[0].args,
            std::vector<std::string>({"-c", "main=pages/en/hikes/easy.html", "-o",
                                      "en/hikes/easy.html", "-d", "../deps/en/hikes/easy.d", "-c",
                                      "side=sides/en/hikes/easy.html", "-s", "https://x.example"}));
  EXPECT_EQ(pages[1].args[3], "en/index.html");
  EXPECT_EQ(pages[2].args[3], "index.html");
}

TEST(ExpandPatternLine, ADoubleStarAfterTextFillsInRelativePathsAsRelativeOnes) {
  FakeTree tree;
  tree.file("pages/en/index.html");
  tree.file("pages/en-old.html");
  std::vector<FoundPage> pages;
  std::string error, reason;
  ASSERT_TRUE(
      expandPatternLine(line({"-c", "main=pages/en**.html", "-o", "**.html", "-d", "deps/**/x.d"}),
                        {{1, 5}}, {1, 5}, tree.lister(), &pages, &error, &reason))
      << error;
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].file, "pages/en/index.html");
  EXPECT_EQ(pages[0].args[3], "index.html");  // what '**' took is "/index"
  EXPECT_EQ(pages[0].args[5], "deps/index/x.d");
  // Here '**' took "-old", which has no leading slash to drop and is filled in as it is.
  EXPECT_EQ(pages[1].args[3], "-old.html");
  EXPECT_EQ(pages[1].args[5], "deps/-old/x.d");
}

TEST(ExpandPatternLine, FillsAWholeFolderLevelAndKeepsQuotedStarsAndLabels) {
  FakeTree tree;
  tree.file("pages\\en\\a.html");  // the fake tree takes either separator
  tree.file("pages/b.html");
  LineArguments args = line({"-i", "t.tpl", "-c", "main=pages\\**\\*.html", "-o", "out\\**\\*.html",
                             "-c", "x*=**\\*-*.txt"});
  // Offsets count from the start of the argument, label included: in x*=**\*-*.txt the quoted
  // stars stand at 1 and 8. The two wildcards left over, '**' and '*', are as many as the pattern
  // has.
  args.quotedStars = {{7, 1}, {7, 8}};  // the '*' of the label and the one after '-'
  std::vector<FoundPage> pages;
  std::string error, reason;
  ASSERT_TRUE(expandPatternLine(args, {{1, 0}, {3, 5}, {7, 3}}, {3, 5}, tree.lister(), &pages,
                                &error, &reason))
      << error;
  ASSERT_EQ(pages.size(), 2u);
  // For a file directly in pages the '**' level takes nothing, and it disappears together with its
  // separator, so no doubled backslash is left. The separators come out as the line wrote them.
  EXPECT_EQ(pages[0].args[3], "main=pages\\b.html");
  EXPECT_EQ(pages[0].args[5], "out\\b.html");
  EXPECT_EQ(pages[0].args[7], "x*=b-*.txt");
  EXPECT_EQ(pages[1].args[3], "main=pages\\en\\a.html");
  EXPECT_EQ(pages[1].args[5], "out\\en\\a.html");
  EXPECT_EQ(pages[1].args[7], "x*=en\\a-*.txt");
}

TEST(ExpandPatternLine, NothingFoundIsNoPageAndNoError) {
  FakeTree tree;
  tree.file("pages/a.txt");
  std::vector<FoundPage> pages;
  std::string error, reason;
  // The folder exists but holds no match. The call still succeeds, so a caller has to look at the
  // pages to tell that there are none.
  EXPECT_TRUE(expandPatternLine(line({"-c", "main=pages/*.html", "-o", "*.html"}), {{1, 5}}, {1, 5},
                                tree.lister(), &pages, &error, &reason));
  EXPECT_TRUE(pages.empty());
}

TEST(ExpandPatternLine, RefusesMoreWildcardsThanThePatternBeforeListingAnything) {
  FakeTree tree;
  tree.file("pages/a.html");
  std::vector<FoundPage> pages;
  std::string error, reason;
  // The output asks for two values where the pattern's single star can give only one, so there
  // would be nothing to fill the second with.
  EXPECT_FALSE(expandPatternLine(line({"-c", "main=pages/*.html", "-o", "*/*.html"}), {{1, 5}},
                                 {1, 5}, tree.lister(), &pages, &error, &reason));
  EXPECT_EQ(error, "*/*.html holds 2 wildcards, more than the pattern pages/*.html (1)");
  EXPECT_FALSE(expandPatternLine(line({"-i", "p/***.tpl", "-o", "*.html"}), {{1, 0}}, {1, 0},
                                 tree.lister(), &pages, &error, &reason));
  EXPECT_NE(error.find("three '*'"), std::string::npos);
  EXPECT_FALSE(expandPatternLine(line({"-i", "p/*.tpl", "-o", "***.html"}), {{1, 0}}, {1, 0},
                                 tree.lister(), &pages, &error, &reason));
  EXPECT_NE(error.find("three '*'"), std::string::npos);
  // Each of the three mistakes can be seen in the arguments alone, so none of the calls may reach
  // the lister.
  EXPECT_TRUE(tree.listed.empty());
}

// Listing the folders of a level side by side (and making the pages so) finds the same files in
// the same order, with the same error, and still lists each folder once.
TEST(FindFiles, FindsTheSameSideBySideAsOneFolderAtATime) {
  FakeTree tree;
  // Six folders with five folders each give levels wide enough to share among workers; every s
  // folder also holds files of its own next to its subfolders, so the order of files and folders
  // is tested too.
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 5; ++b) {
      for (int c = 0; c < 4; ++c) {
        tree.file("p/s" + std::to_string(a) + "/t" + std::to_string(b) + "/f" + std::to_string(c) +
                  ".html");
      }
      tree.file("p/s" + std::to_string(a) + "/g" + std::to_string(b) + ".html");
    }
  }
  tree.file("p/.hidden/x.html");
  tree.linkedFolder("p/s1/up", {"c.html"});
  tree.file("p/s2/fifo.html", FileKind::Other);
  tree.add("p/s4", {"a\\b.html", FileKind::Regular, false});
  tree.add("p/s4", {"a\\b", FileKind::Directory, false});
  tree.folders["p/s4/a\\b"] = {{"f.html", FileKind::Regular, false}};
  LineWorkers workers;
  std::string err;
  ASSERT_EQ(workers.hire(4, &err), 4u);
  // Adapts the workers to the shape findFiles takes: forEachLine passes a second number to its
  // job, which the walk has no use for.
  SideBySide sideBySide = [&](size_t count, const std::function<void(size_t)>& job) {
    forEachLine(workers, count, [&](size_t i, size_t) { job(i); });
  };
  std::mutex lock;
  FolderLister alone = tree.lister();
  // The fake lister writes to the tree's counts, and workers may call it at the same time; the
  // lock lets one call in at a time. The walk on a single thread needs no lock and uses the plain
  // lister.
  FolderLister locked = [&](const std::string& path, std::vector<FolderEntry>* entries,
                            std::string* reason) {
    std::lock_guard<std::mutex> hold(lock);
    return alone(path, entries, reason);
  };
  for (bool unreadable : {false, true}) {
    if (unreadable) tree.unreadable["p/s3/t2"] = "Permission denied";
    for (const char* text : {"p/**.html", "p/*/*.html", "p/*/t1/*.html", "p/s1/**", "p/*/up/*"}) {
      PathPattern pattern;
      std::string error, reason, sideError, sideReason;
      ASSERT_TRUE(parsePattern(text, {}, &pattern, &error)) << error;
      std::vector<FoundFile> found, side;
      std::vector<SkippedName> skipped, sideSkipped;
      bool ok = findFiles(pattern, alone, &found, &error, &reason, &skipped);
      // Clears what the first walk counted, so that the check for one listing per folder sees the
      // side-by-side walk alone.
      tree.listed.clear();
      bool sideOk =
          findFiles(pattern, locked, &side, &sideError, &sideReason, &sideSkipped, &sideBySide);
      EXPECT_EQ(sideOk, ok) << text;
      EXPECT_EQ(sideError, error) << text;
      EXPECT_EQ(sideReason, reason) << text;
      // After a failure only the outcome, the error and the reason have to agree; what either walk
      // had gathered by then is not compared.
      if (ok) {
        EXPECT_EQ(paths(side), paths(found)) << text;
        // The check of the paths above does not end the test, so the loop stops at the shorter of
        // the two vectors.
        for (size_t i = 0; i < found.size() && i < side.size(); ++i) {
          EXPECT_EQ(side[i].captures, found[i].captures) << text;
        }
        ASSERT_EQ(sideSkipped.size(), skipped.size()) << text;
        for (size_t i = 0; i < skipped.size(); ++i) {
          EXPECT_EQ(sideSkipped[i].path, skipped[i].path) << text;
          EXPECT_EQ(sideSkipped[i].why, skipped[i].why) << text;
        }
      }
      for (const auto& folder : tree.listed) EXPECT_EQ(folder.second, 1) << folder.first;
    }
  }
  // Otherwise the '**' below would run into p/s3/t2 and both expansions would fail.
  tree.unreadable.clear();
  std::vector<FoundPage> pages, sidePages;
  std::string error, reason;
  LineArguments args = line({"-c", "main=p/**.html", "-o", "out/**.html"});
  ASSERT_TRUE(expandPatternLine(args, {{1, 5}}, {1, 5}, alone, &pages, &error, &reason));
  // The null pointer stands where skipped names could be collected; it has to be written to reach
  // the parameter behind it.
  ASSERT_TRUE(expandPatternLine(args, {{1, 5}}, {1, 5}, locked, &sidePages, &error, &reason,
                                nullptr, &sideBySide));
  ASSERT_EQ(sidePages.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(sidePages[i].args, pages[i].args);
    EXPECT_EQ(sidePages[i].file, pages[i].file);
  }
}

// A line whose outputs land in the folders it searches: what it writes itself is never one of
// its pages, or each run would make the outputs of the last run's outputs, one level deeper.
TEST(ExpandPatternLine, TakesNoFileThatTheLineWritesFromAnotherFile) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> args;
    std::vector<size_t> written;
    // In the first case copy/copy/old.css is dropped although the file it would come from is gone,
    // as it lies where the line writes. In the fourth the outputs lie above src, so a source has
    // to be found: src/src/b.html fills **.html as src/b.html, which drops src/b.html, while
    // nothing found makes src/src/b.html itself.
    std::vector<std::string> pages;  // the files found that are pages
  } cases[] = {
      {"copies into a folder below the one searched, an orphan among them",
       {"assets/style.css", "assets/copy/style.css", "assets/copy/copy/old.css"},
       {"-a", "assets/**", "-o", "assets/copy/**"},
       {3},
       {"assets/style.css"}},
      {"the site's root searched, the pages made into out/ below it",
       {"index.html", "about.html", "out/index.html", "out/gone.html"},
       {"-c", "main=**", "-o", "out/**"},
       {3},
       {"about.html", "index.html"}},
      {"pages beside their sources, and dependency files in a folder searched",
       {"a.md", "a.md.html", "deps/a.md.d", "b.md"},
       {"-c", "main=**", "-o", "./**.html", "-d", "deps\\**.d"},
       {3, 5},
       {"a.md", "b.md"}},
      {"outputs above the folder searched: only a file made from one found is an output",
       {"src/a.html", "src/b.html", "src/src/b.html"},
       {"-c", "main=src/**.html", "-o", "**.html"},
       {3},
       {"src/a.html", "src/src/b.html"}},
      {"a file that is its own output stays, to fail as such",
       {"x/a.txt"},
       {"-a", "x/*", "-o", "x/*"},
       {3},
       {"x/a.txt"}},
      {"an output without wildcards names no file found",
       {"p/a.html", "p/all.html"},
       {"-c", "main=p/*.html", "-o", "p/all.html"},
       {3},
       {"p/a.html", "p/all.html"}},
  };
  for (const Case& c : cases) {
    FakeTree tree;
    for (const std::string& file : c.files) tree.file(file);
    LineArguments args = line(c.args);
    args.written = c.written;
    // The pattern is argument 1 in each case; after -c its path starts at offset 5, behind
    // "main=", and after -a at the very beginning.
    InputPlace place{1, c.args[0] == "-c" ? 5u : 0u};
    std::vector<FoundPage> pages;
    std::string error, reason;
    ASSERT_TRUE(expandPatternLine(args, {place}, place, tree.lister(), &pages, &error, &reason))
        << c.name << ": " << error;
    std::vector<std::string> found;
    for (const FoundPage& page : pages) found.push_back(page.file);
    EXPECT_EQ(found, c.pages) << c.name;
  }
}
