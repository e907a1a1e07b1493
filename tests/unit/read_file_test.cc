#include "text/read_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/memory_file_system.h"
#include "text/page_error.h"

namespace {

// A folder of this process's own below the system's temporary folder, made on first use and
// removed at the end: runs side by side (ctest -j, two checkouts, two users) never share a
// fixture. Its name ends with a slash.
class FixtureFolder {
 public:
  FixtureFolder() {
    std::string name = testing::TempDir() + "velmora-read-file-XXXXXX";
    if (!mkdtemp(&name[0])) throw std::runtime_error("mkdtemp failed for " + name);
    path_ = name + "/";
  }
  ~FixtureFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& fixtureFolder() {
  static FixtureFolder folder;
  return folder.path();
}

// A file with the given bytes in the fixture folder.
std::string writeFixture(const std::string& name, const std::string& bytes) {
  std::string path = fixtureFolder() + name;
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  file.close();
  if (!file) throw std::runtime_error("could not write " + path);
  return path;
}

// Reads through a cache of the test's own.
std::unique_ptr<FileSystem> fileSystem = newRealFileSystem();
FileCache cache(*fileSystem);
FileReader reader() {
  FileReader files;
  files.cache = &cache;
  return files;
}

std::vector<std::string> linesOf(const std::string& path) {
  FileReader files = reader();
  return readLines(files, path).lines;
}

}  // namespace

TEST(ReadLines, StripsEveryTrailingLineEndByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"empty", "", {}},
      {"lf", "a\nb\n", {"a", "b"}},
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"many", "a\r\r\n\nb", {"a", "", "b"}},
      {"no-final-eol", "a\nlast", {"a", "last"}},
      {"blank-lines", "\n\n", {"", ""}},
      {"inner-cr-kept", "a\rb\n", {"a\rb"}},
      {"nul-ends-line", std::string("ab\0cd\nef\n", 9), {"ab", "ef"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(linesOf(writeFixture(c.name, c.bytes)), c.expected) << c.name;
  }
}

TEST(ReadLines, KeepsLongLinesWhole) {
  for (size_t length : {4094u, 4095u, 4096u, 10000u}) {
    std::string line(length, 'x');
    std::vector<std::string> lines =
        linesOf(writeFixture("long" + std::to_string(length), line + "\nend\n"));
    ASSERT_EQ(lines.size(), 2u) << length;
    EXPECT_EQ(lines[0], line);
  }
}

TEST(ReadWholeFile, KeepsEveryByteAndAddsNul) {
  FileReader files = reader();
  std::string bytes("a\r\nb\tc\r\n", 8);
  PageError error;
  FileText text = readWholeFile(files, writeFixture("whole", bytes), &error);
  EXPECT_EQ(std::string(text->text, text->size), bytes);
  EXPECT_EQ(text->text[bytes.size()], '\0');
  FileText empty = readWholeFile(files, writeFixture("empty-whole", ""), &error);
  EXPECT_EQ(empty->text[0], '\0');
}

TEST(ReadWholeFile, ReportsMissingFileAsTheSystemNamesIt) {
  FileReader files = reader();
  for (const char* path : {"no/such/file.html", "no\\such\\file.html"}) {
    PageError error;
    EXPECT_FALSE(readWholeFile(files, path, &error)) << path;
    EXPECT_EQ(error.message, "stat failed: no/such/file.html") << path;
    EXPECT_EQ(error.why, "  reason: No such file or directory\n") << path;
  }
}

// A file that only one page of a batch names is read for that page past the cache: once, however
// often the page asks for it (its sources, its meta-tags and its rendering each do), and never
// added to the cache that the other pages share.
TEST(ReadFileTest, ReadsAPagesOwnFileOnceAndPastTheCache) {
  MemoryFileSystem fs;
  fs.addFile("own.html", "<body>own</body>");
  FileCache cache(fs);
  FileReader files;
  files.cache = &cache;
  FileStatus status;
  ASSERT_TRUE(cachedFileStatus(files, "own.html", &status));
  files.unshared.emplace_back(status.identity, ReadResult());
  for (int round = 0; round < 3; ++round) {
    PageError error;
    FileText text = readWholeFile(files, "own.html", &error);
    ASSERT_TRUE(text) << error.message;
    EXPECT_EQ(std::string(text->text, text->size), "<body>own</body>");
  }
  EXPECT_EQ(fs.reads("own.html"), 1);
  // Another page, which shares the cache, reads it again: the first read did not fill it.
  FileReader other;
  other.cache = &cache;
  PageError error;
  ASSERT_TRUE(readWholeFile(other, "own.html", &error));
  EXPECT_EQ(fs.reads("own.html"), 2);
}
