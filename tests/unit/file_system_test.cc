// The real file system of this machine, in a folder of the test's own.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pending_files.h"

namespace {

struct RealFileSystemTest : testing::Test {
  std::unique_ptr<FileSystem> fs = newRealFileSystem();
  std::string folder;

  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs a buffer it can write to, and afterwards
    // `pattern` is the name of the folder it made.
    std::string pattern = testing::TempDir() + "velmora-fs-XXXXXX";
    ASSERT_TRUE(mkdtemp(&pattern[0])) << pattern;
    folder = pattern;
    // A run that waits on a file ends the test instead of hanging it.
    alarm(20);
  }

  void TearDown() override {
    // Stops the timer, which would otherwise run on into whatever comes after this test.
    alarm(0);
    std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }

  std::string at(const std::string& name) const { return folder + "/" + name; }

  void writeFile(const std::string& name, const std::string& bytes, mode_t mode) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before its mode changes. Unlike the mode given when a file is created, chmod is not
    // narrowed by the umask.
    std::ofstream(at(name), std::ios::binary) << bytes;
    ASSERT_EQ(chmod(at(name).c_str(), mode), 0);
  }

  // The names in `sub` (the test's folder itself when empty), in order.
  std::vector<std::string> names(const std::string& sub = "") const {
    std::vector<std::string> found;
    DIR* dir = opendir(sub.empty() ? folder.c_str() : at(sub).c_str());
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") found.push_back(name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
  }

  mode_t modeOf(const std::string& name) const {
    struct stat st;
    // lstat looks at a link itself and not at its goal. A failure gives all bits set, a mode that
    // no test here expects.
    return lstat(at(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
  }

  TempFile create(const std::string& page) {
    TempFile temp;
    std::string err;
    EXPECT_TRUE(fs->createTempFileBeside(at(page), &temp, &err)) << err;
    return temp;
  }

  void place(TempFile* temp, const std::string& page) {
    std::string err;
    EXPECT_TRUE(fs->putInPlace(temp, at(page), &err)) << err;
  }
};

}  // namespace

TEST_F(RealFileSystemTest, LeavesAFifoOrAUsersFileUnderATemporaryNameAloneWithoutWaiting) {
  // Opening a FIFO to write waits until someone reads from it. Code that merely tried to open this
  // name would hang until the alarm.
  ASSERT_EQ(mkfifo(at(".fifo.html~velmora.tmp").c_str(), 0644), 0);
  // Mode 0644 tells this file from one left by a killed run, which has 0200; the name alone does
  // not make it fit to be removed.
  writeFile(".user.html~velmora.tmp", "the user's", 0644);
  for (const char* page : {"fifo.html", "user.html"}) {
    TempFile temp = create(page);
    // The first name is taken by something that is not ours, so the next slot, "-1", is used.
    EXPECT_EQ(temp.path, at("." + std::string(page) + "~velmora-1.tmp"));
    place(&temp, page);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{".fifo.html~velmora.tmp", ".user.html~velmora.tmp",
                                               "fifo.html", "user.html"}));
  std::ifstream user(at(".user.html~velmora.tmp"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(user), {}), "the user's");
}

TEST_F(RealFileSystemTest, RemovesWhatKilledRunsLeftInAnySlotButNotWhatARunHolds) {
  // Killed runs leave unfinished files, held by no one; a file this run writes stays held.
  TempFile held = create("page.html");
  ASSERT_EQ(held.path, at(".page.html~velmora.tmp"));
  for (const char* left : {".page.html~velmora-2.tmp", ".page.html~velmora-3.tmp",
                           ".other.html~velmora.tmp", ".other.html~velmora-1.tmp"}) {
    writeFile(left, "partial page", 0200);
  }
  // A page that takes a later slot, while a run writes it, clears the slots after its own; one
  // that takes its first slot clears that slot alone in a folder this process has cleared.
  TempFile second = create("page.html");
  EXPECT_EQ(second.path, at(".page.html~velmora-1.tmp"));
  TempFile other = create("other.html");
  EXPECT_EQ(other.path, at(".other.html~velmora.tmp"));
  EXPECT_EQ(names(),
            (std::vector<std::string>{".other.html~velmora-1.tmp", ".other.html~velmora.tmp",
                                      ".page.html~velmora-1.tmp", ".page.html~velmora.tmp"}));
  // The next run clears the folder when it first writes there.
  std::unique_ptr<FileSystem> next = newRealFileSystem();
  TempFile third;
  std::string err;
  ASSERT_TRUE(next->createTempFileBeside(at("third.html"), &third, &err)) << err;
  EXPECT_EQ(names(),
            (std::vector<std::string>{".other.html~velmora.tmp", ".page.html~velmora-1.tmp",
                                      ".page.html~velmora.tmp", ".third.html~velmora.tmp"}));
  for (TempFile* temp : {&held, &second, &other}) EXPECT_TRUE(fs->removeTempFile(temp, &err));
  EXPECT_TRUE(next->removeTempFile(&third, &err));
  EXPECT_TRUE(names().empty());
}

// A killed run's file in a slot after free ones is found too, in a small folder (listed) and in
// a large one (the page's slots looked at past free ones; listed whole once a second page is
// written there), and files that other runs hold stay.
TEST_F(RealFileSystemTest, RemovesWhatKilledRunsLeftInSlotsAfterFreeOnes) {
  for (bool large : {false, true}) {
    std::string sub = large ? "large" : "small";
    ASSERT_EQ(mkdir(at(sub).c_str(), 0755), 0);
    if (large) {
      // Enough names that the folder's size says it is large, on the file systems that give a
      // folder the size of its entries.
      for (int i = 0; i < 2000; ++i) writeFile(sub + "/filler-page-" + std::to_string(i), "", 0644);
    }
    // Another run writes the page four times at once, in slots 0 to 3; two of them have ended.
    std::unique_ptr<FileSystem> run = newRealFileSystem();
    std::string err;
    std::vector<TempFile> held(4);
    for (TempFile& temp : held) {
      ASSERT_TRUE(run->createTempFileBeside(at(sub + "/page.html"), &temp, &err)) << err;
    }
    ASSERT_EQ(held[3].path, at(sub + "/.page.html~velmora-3.tmp"));
    EXPECT_TRUE(run->removeTempFile(&held[1], &err));
    EXPECT_TRUE(run->removeTempFile(&held[2], &err));
    // Killed runs left their files after the free slots 1 and 2, far past them, and in another
    // page's slot.
    for (const char* left : {".page.html~velmora-5.tmp", ".page.html~velmora-7.tmp",
                             ".page.html~velmora-60.tmp", ".other.html~velmora-4.tmp"}) {
      writeFile(sub + "/" + left, "partial page", 0200);
    }
    TempFile temp;
    ASSERT_TRUE(fs->createTempFileBeside(at(sub + "/page.html"), &temp, &err)) << err;
    EXPECT_EQ(temp.path, at(sub + "/.page.html~velmora-1.tmp"));
    for (int slot : {0, 1, 3}) {
      std::string name = slot == 0 ? ".page.html~velmora.tmp"
                                   : ".page.html~velmora-" + std::to_string(slot) + ".tmp";
      EXPECT_EQ(modeOf(sub + "/" + name), 0200u) << sub << ": " << name;
    }
    for (const char* gone : {".page.html~velmora-5.tmp", ".page.html~velmora-7.tmp"}) {
      EXPECT_EQ(modeOf(sub + "/" + gone), 07777u) << sub << ": " << gone;
    }
    // A second page written there clears every page's slots (in a small folder, the first did).
    TempFile next;
    ASSERT_TRUE(fs->createTempFileBeside(at(sub + "/next.html"), &next, &err)) << err;
    for (const char* gone : {".page.html~velmora-60.tmp", ".other.html~velmora-4.tmp"}) {
      EXPECT_EQ(modeOf(sub + "/" + gone), 07777u) << sub << ": " << gone;
    }
    for (TempFile* mine : {&temp, &next, &held[0], &held[3]}) {
      FileSystem& owner = mine == &temp || mine == &next ? *fs : *run;
      EXPECT_TRUE(owner.removeTempFile(mine, &err)) << err;
    }
    std::vector<std::string> hidden;
    for (const std::string& name : names(sub)) {
      if (name[0] == '.') hidden.push_back(name);
    }
    EXPECT_TRUE(hidden.empty()) << sub << ": " << hidden.size() << " hidden names left";
  }
}

TEST_F(RealFileSystemTest, ATemporaryFileIsPendingFromItsMakingUntilPlacedOrRemoved) {
  for (bool placed : {true, false}) {
    TempFile temp = create("page.html");
    // Copied beforehand, as placing and removing are both handed the TempFile itself and may
    // change it.
    std::string path = temp.path;
    EXPECT_TRUE(isPendingFile(PendingKind::TempFile, path.c_str()));
    EXPECT_EQ(modeOf(".page.html~velmora.tmp"), 0200u);  // unfinished, and says so
    std::string err;
    if (placed) {
      place(&temp, "page.html");
    } else {
      EXPECT_TRUE(fs->removeTempFile(&temp, &err)) << err;
    }
    EXPECT_FALSE(isPendingFile(PendingKind::TempFile, path.c_str()));
  }
  // The page placed in the first round is still there: removing the second round's temporary file
  // did not touch it.
  EXPECT_EQ(names(), std::vector<std::string>{"page.html"});
}

TEST_F(RealFileSystemTest, APlacedPageHasThePermissionsItWasGiven) {
  // Fixes the mask for the whole process, so that the plain file below has a known mode: 0666
  // without 022 is 0644. The old mask is put back at the end.
  mode_t mask = umask(022);
  for (uint32_t bits : {0640u, 0604u}) {
    TempFile temp = create("given.html");
    std::string err;
    ASSERT_TRUE(temp.handle->setPermissions(bits, &err)) << err;
    // The permissions given are only noted for now; the file keeps its unfinished mode until it is
    // put in place.
    EXPECT_EQ(modeOf(".given.html~velmora.tmp"), 0200u);
    place(&temp, "given.html");
    EXPECT_EQ(modeOf("given.html"), bits);
  }
  TempFile plain = create("plain.html");
  place(&plain, "plain.html");
  EXPECT_EQ(modeOf("plain.html"), 0644u);  // what a plainly created file gets
  umask(mask);
}

TEST_F(RealFileSystemTest, FollowsARelativeLinkFromTheLinksOwnFolder) {
  ASSERT_EQ(mkdir(at("out").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(at("real").c_str(), 0755), 0);
  // Taken from the link's own folder, the goal is real/p.html in the test's folder. Taken from the
  // working directory, it would be somewhere else.
  ASSERT_EQ(symlink("../real/p.html", at("out/p.html").c_str()), 0);
  WriteTarget target = fs->examineWriteTarget(at("out/p.html"));
  // The link is there but its goal is not, and it is the goal that counts. target.path already
  // leads to it, so the page can be made there.
  EXPECT_FALSE(target.exists);
  TempFile temp;
  std::string err;
  ASSERT_TRUE(fs->createTempFileBeside(target.path, &temp, &err)) << err;
  ASSERT_TRUE(fs->putInPlace(&temp, target.path, &err)) << err;
  EXPECT_EQ(names("real"), std::vector<std::string>{"p.html"});
  struct stat st;
  ASSERT_EQ(lstat(at("out/p.html").c_str(), &st), 0);
  // The page went to the link's goal. Had it been put in place under the link's own name, it would
  // have replaced the link with a plain file.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(fs->examineWriteTarget(at("out/p.html")).exists);
}

TEST_F(RealFileSystemTest, AppendsToAFileItMakesWithItsHeaderWhenThereIsNone) {
  std::string err;
  ASSERT_TRUE(fs->appendToFile(at("record"), "# head\n", "one\n", &err)) << err;
  // The file exists by now, so the header is left out. No line feed is added to "two": bytes are
  // appended just as given.
  ASSERT_TRUE(fs->appendToFile(at("record"), "# head\n", "two", &err)) << err;
  ASSERT_TRUE(fs->appendToFile(at("record"), "# head\n", "", &err)) << err;
  std::ifstream in(at("record"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "# head\none\ntwo");
  ASSERT_EQ(mkdir(at("folder").c_str(), 0755), 0);
  EXPECT_FALSE(fs->appendToFile(at("folder"), "", "x\n", &err));
  EXPECT_EQ(err, "Is a directory");
}

// Appends from many writers at once each land whole, none over another, under one header.
TEST_F(RealFileSystemTest, AppendsAtOnceFromManyWritersKeepEveryLineWhole) {
  // 8 writers with 200 lines each must leave 1600 lines. They all start without a file, so they
  // also compete to make it, and only one may write the header.
  const int kWriters = 8, kLines = 200;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, w] {
      for (int i = 0; i < kLines; ++i) {
        // The filler letter belongs to the writer, 'a' for 0 up to 'h' for 7, so bytes of one
        // writer inside another's line show up as a wrong or short filler.
        std::string line = std::to_string(w) + " " + std::to_string(i) + " " +
                           std::string(200, static_cast<char>('a' + w)) + "\n";
        std::string err;
        EXPECT_TRUE(fs->appendToFile(at("record"), "# head\n", line, &err)) << err;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  std::ifstream in(at("record"), std::ios::binary);
  std::set<std::string> lines;
  int headers = 0;
  for (std::string line; std::getline(in, line);) {
    if (line == "# head") {
      ++headers;
      continue;
    }
    std::istringstream fields(line);
    int w = -1, i = -1;
    std::string filler;
    fields >> w >> i >> filler;
    EXPECT_EQ(filler, std::string(200, static_cast<char>('a' + w))) << line;
    // Every line is unique by its two numbers, so the size of the set shows that none was lost,
    // and a repeated line could not make up for a missing one.
    lines.insert(line);
  }
  EXPECT_EQ(headers, 1);
  EXPECT_EQ(lines.size(), static_cast<size_t>(kWriters * kLines));
}

#endif  // _WIN32
