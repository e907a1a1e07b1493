/*
 * Checks folder listing, folder making, the working folder, the names of temporary files and the
 * splitting of a path into levels. The file system tests build real entries, links and fifos under
 * a fresh root and compare outcomes, the path blamed and the system's own error text. Tests that
 * change the working folder use a derived fixture that restores it before the root is removed. The
 * last two tests are tables of strings and touch no files.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder of the test's own, removed with everything in it at the end.
class FoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so name holds the real path afterwards.
    std::string name = fs::temp_directory_path().string() + "/velmora-folders-XXXXXX";
    ASSERT_NE(mkdtemp(&name[0]), nullptr);
    root_ = name;
  }
  void TearDown() override {
    // Removing an entry needs write and search permission on the folder that holds it, so the root
    // gets the owner's rights back first.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  std::string at(const std::string& name) const { return root_ + "/" + name; }
  void write(const std::string& name) { std::ofstream(at(name)) << "x"; }

  std::string root_;
};

// The working folder is the process's: put it back after a test that changes it.
class WorkingFolderTest : public FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    before_ = fs::current_path();
  }
  void TearDown() override {
    // This must come before the base removes the root: otherwise the process would be left in a
    // deleted folder, and later lookups of the working folder would fail.
    fs::current_path(before_);
    FoldersTest::TearDown();
  }
  fs::path before_;
};

// The file system promises no order of entries, so they are sorted by bytes before comparing;
// ".keep" comes before "a.html" because '.' is less than 'a'.
std::vector<FolderEntry> sorted(std::vector<FolderEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

TEST_F(FoldersTest, ListsEachEntryWithItsKindAndLeavesOutVelmorasTemporaryFiles) {
  write("a.html");
  write(".keep");
  fs::create_directory(at("sub"));
  fs::create_symlink("a.html", at("to-file"));
  fs::create_symlink("sub", at("to-folder"));
  // The kind is that of a link's target while the link flag tells of the entry itself, so a link
  // to nothing is expected as Other with link set.
  fs::create_symlink("nowhere", at("dangling"));
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  for (const char* name :
       {".a.html~velmora.tmp", ".a.html~velmora-3.tmp", ".a.html~1234.0badcafe.tmp"}) {
    write(name);
  }
  // A folder with one of the reserved names must be left out just as the files are.
  fs::create_directory(at(".velmora-tmp"));
  std::vector<FolderEntry> entries;
  std::string reason;
  ASSERT_EQ(listFolder(root_, &entries, &reason), ListOutcome::Listed) << reason;
  entries = sorted(entries);
  struct Expected {
    const char* name;
    FileKind kind;
    bool link;
  } expected[] = {
      {".keep", FileKind::Regular, false},      {"a.html", FileKind::Regular, false},
      {"dangling", FileKind::Other, true},      {"fifo", FileKind::Other, false},
      {"sub", FileKind::Directory, false},      {"to-file", FileKind::Regular, true},
      {"to-folder", FileKind::Directory, true},
  };
  // Stops the test on a different count, so the loop below cannot index past the end of expected.
  ASSERT_EQ(entries.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].name);
    EXPECT_EQ(entries[i].kind, expected[i].kind) << entries[i].name;
    EXPECT_EQ(entries[i].link, expected[i].link) << entries[i].name;
  }
}

TEST_F(FoldersTest, ListsAFolderNamedWithBackslashes) {
  fs::create_directories(at("a/b"));
  write("a/b/c.html");
  std::vector<FolderEntry> entries;
  std::string reason;
  // Mixes the root's slashes with backslashes and ends in a separator; both must lead to a/b.
  std::string path = root_ + "\\a\\b\\";
  ASSERT_EQ(listFolder(path, &entries, &reason), ListOutcome::Listed) << reason;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "c.html");
}

TEST_F(FoldersTest, TellsAMissingFolderFromOneThatCannotBeRead) {
  write("file");
  std::vector<FolderEntry> entries;
  std::string reason;
  EXPECT_EQ(listFolder(at("missing"), &entries, &reason), ListOutcome::Missing);
  EXPECT_EQ(reason, "No such file or directory");
  // A path that exists but is a file counts as Missing, as does a path that runs through a file;
  // Failed is for other errors, such as a name too long or a folder closed to the reader.
  EXPECT_EQ(listFolder(at("file"), &entries, &reason), ListOutcome::Missing);
  EXPECT_EQ(listFolder(at("file/below"), &entries, &reason), ListOutcome::Missing);
  // 300 bytes exceed the 255 that Linux file systems commonly allow for one name.
  EXPECT_EQ(listFolder(at(std::string(300, 'n')), &entries, &reason), ListOutcome::Failed);
  EXPECT_EQ(reason, "File name too long");
  if (geteuid() != 0) {  // root reads every folder
    fs::create_directory(at("closed"));
    fs::permissions(at("closed"), fs::perms::none);
    EXPECT_EQ(listFolder(at("closed"), &entries, &reason), ListOutcome::Failed);
    EXPECT_EQ(reason, "Permission denied");
    // Opens the folder again so that TearDown can read and remove it.
    fs::permissions(at("closed"), fs::perms::owner_all);
  }
}

TEST_F(FoldersTest, MakesEveryMissingLevel) {
  std::string failed, reason;
  EXPECT_TRUE(makeFolders(at("a/b/c"), &failed, &reason)) << failed << ": " << reason;
  EXPECT_TRUE(fs::is_directory(at("a/b/c")));
  EXPECT_TRUE(makeFolders(at("a/b/c"), &failed, &reason));  // there already
  EXPECT_TRUE(makeFolders(at("a/b"), &failed, &reason));
  EXPECT_TRUE(makeFolders(root_ + "\\x\\y\\", &failed, &reason)) << reason;
  EXPECT_TRUE(fs::is_directory(at("x/y")));
  // The dots are resolved along the way: a exists by now, so a/.. is the root, and z and then z/w
  // are made there.
  EXPECT_TRUE(makeFolders(at("a/../z/./w"), &failed, &reason)) << reason;
  EXPECT_TRUE(fs::is_directory(at("z/w")));
  fs::create_symlink("a", at("link"));
  // A link to a folder serves as a level, so the new folder appears under a, the link's target.
  EXPECT_TRUE(makeFolders(at("link/b/new"), &failed, &reason)) << reason;
  EXPECT_TRUE(fs::is_directory(at("a/b/new")));
}

// The failed path is the outermost level that stops the work, not the whole path asked for: for
// file/a/b it is file. A fifo or a dangling link gets another reason than a regular file.
TEST_F(FoldersTest, SaysWhichLevelCannotBeMadeAndWhy) {
  write("file");
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_symlink("nowhere", at("dangling"));
  struct Case {
    std::string path;
    std::string failed;
    std::string reason;
  } cases[] = {
      {at("file"), at("file"), "a file is in the way"},
      {at("file/a/b"), at("file"), "a file is in the way"},
      {at("fifo/a"), at("fifo"), "it is not a folder"},
      {at("dangling/a"), at("dangling"), "it is not a folder"},
      {at("ok/" + std::string(300, 'n') + "/x"), at("ok/" + std::string(300, 'n')),
       "File name too long"},
  };
  for (const Case& c : cases) {
    std::string failed, reason;
    EXPECT_FALSE(makeFolders(c.path, &failed, &reason)) << c.path;
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(reason, c.reason) << c.path;
  }
  EXPECT_TRUE(fs::is_directory(at("ok")));  // the levels before the failing one are made
  if (geteuid() != 0) {                     // root writes into every folder
    fs::create_directory(at("closed"));
    // Without write permission the folder can still be entered, so closed passes as an existing
    // level and closed/a is the first that cannot be made.
    fs::permissions(at("closed"), fs::perms::owner_read | fs::perms::owner_exec);
    std::string failed, reason;
    EXPECT_FALSE(makeFolders(at("closed/a/b"), &failed, &reason));
    EXPECT_EQ(failed, at("closed/a"));
    EXPECT_EQ(reason, "Permission denied");
  }
}

TEST_F(FoldersTest, ThreadsThatMakeTheSameFoldersAtOnceAllSucceed) {
  std::vector<std::thread> threads;
  // Elements of a vector<char> are separate memory locations, so each thread may write its own
  // without a lock; vector<bool> packs its elements into shared bits, and the same writes would
  // race.
  std::vector<char> made(8, 0);
  for (size_t t = 0; t < made.size(); ++t) {
    threads.emplace_back([this, t, &made] {
      std::string failed, reason;
      // The remainder sends four threads to each of two last levels, while all eight compete for p
      // to t. Finding that another thread has just made a level must count as success.
      made[t] = makeFolders(at("p/q/r/s/t/" + std::to_string(t % 2)), &failed, &reason);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (char ok : made) EXPECT_TRUE(ok);
}

TEST_F(WorkingFolderTest, ChangesTheWorkingFolderOrSaysWhyNot) {
  fs::create_directory(at("work"));
  write("work/here.html");
  write("file");
  std::string reason;
  ASSERT_TRUE(changeWorkingFolder(root_ + "\\work", &reason)) << reason;
  std::string folder;
  ASSERT_TRUE(workingFolder(&folder, &reason)) << reason;
  // The temporary folder's path may itself contain links, so the expected side is resolved before
  // comparing.
  EXPECT_EQ(fs::path(folder), fs::canonical(at("work")));
  std::vector<FolderEntry> entries;
  // An empty path lists the working folder, whereas changeWorkingFolder below must refuse an empty
  // path.
  ASSERT_EQ(listFolder("", &entries, &reason), ListOutcome::Listed);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "here.html");
  EXPECT_FALSE(changeWorkingFolder(at("missing"), &reason));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_FALSE(changeWorkingFolder(at("file"), &reason));
  EXPECT_EQ(reason, "Not a directory");
  EXPECT_FALSE(changeWorkingFolder("", &reason));
  ASSERT_TRUE(workingFolder(&folder, &reason));
  EXPECT_EQ(fs::path(folder), fs::canonical(at("work")));  // a failed change changes nothing
}

TEST(IsOwnTemporaryName, KnowsTheNamesOfVelmorasTemporaryFiles) {
  for (const char* name :
       {".a.html~velmora.tmp", ".a.html~velmora-2.tmp", ".a.html~velmora-17.tmp", ".x~velmora.tmp",
        ".velmora-tmp", ".a.html~1234.0badcafe.tmp", ".~velmora.tmp"}) {
    EXPECT_TRUE(isOwnTemporaryName(name)) << name;
  }
  // These are near misses: no leading dot, nothing or a letter where the number belongs, or more
  // text after the ending. The empty name must be refused too.
  for (const char* name :
       {"a.html~velmora.tmp", ".a.html~velmora-.tmp", ".a.html~velmora-x.tmp", ".a.html",
        ".velmora-tmp2", ".a~velmora.tmp.html", "a~1234.0badcafe.tmp", ".a~12.0badcaf.tmp", ""}) {
    EXPECT_FALSE(isOwnTemporaryName(name)) << name;
  }
}

// Each level is a prefix of the path with its separators as written: "a//b/" gives "a" and "a//b",
// without the trailing slash. With driveRoots, a drive or a host and share belong to the root and
// are no level, so C:\site\out starts at C:\site; without it, "C:" is a name like others.
TEST(FolderLevels, GivesEveryFolderOfAPathOutermostFirstWithoutItsRoot) {
  struct Case {
    std::string path;
    bool driveRoots;
    std::vector<std::string> levels;
  } cases[] = {
      {"a\\b/c", false, {"a", "a\\b", "a\\b/c"}},
      {"a//b/", false, {"a", "a//b"}},
      {"/srv/site", false, {"/srv", "/srv/site"}},
      {"../out", false, {"..", "../out"}},
      {"", false, {}},
      {"/", false, {}},
      {"C:\\site\\out", false, {"C:", "C:\\site", "C:\\site\\out"}},
      {"C:\\site\\out", true, {"C:\\site", "C:\\site\\out"}},
      {"C:site", true, {"C:site"}},
      {"\\\\host\\share\\out\\en", true, {"\\\\host\\share\\out", "\\\\host\\share\\out\\en"}},
      {"\\\\?\\C:\\long\\path", true, {"\\\\?\\C:\\long", "\\\\?\\C:\\long\\path"}},
      {"\\\\?\\UNC\\host\\share\\x", true, {"\\\\?\\UNC\\host\\share\\x"}},
      {"\\site", true, {"\\site"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folderLevels(c.path, c.driveRoots), c.levels) << c.path;
  }
}
