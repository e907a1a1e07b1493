#include "text/file_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "support/memory_file_system.h"

#ifndef _WIN32
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

struct FileCacheTest : testing::Test {
  MemoryFileSystem fs;
  FileCache cache{fs};

  // Takes both steps as a caller would. A failure is reported by the expectations and the call
  // goes on, giving an empty string when there is no text.
  std::string textOf(const std::string& path) {
    StatResult stat = cachedStatus(cache, path);
    EXPECT_TRUE(stat.ok) << path;
    ReadResult read = cachedText(cache, path, stat.status);
    EXPECT_EQ(read.failure, ReadResult::kNone) << path;
    return read.text ? std::string(read.text->text, read.text->size) : std::string();
  }
};

}  // namespace

TEST_F(FileCacheTest, ExaminesAndReadsEachFileOnce) {
  fs.addFile("a.html", "<body>a</body>");
  for (int round = 0; round < 3; ++round) EXPECT_EQ(textOf("a.html"), "<body>a</body>");
  EXPECT_EQ(fs.stats("a.html"), 1);
  EXPECT_EQ(fs.reads("a.html"), 1);
  // Once cleared, the file is examined and read afresh, and a change is seen.
  fs.tick();
  fs.addFile("a.html", "<body>b</body>");
  clearFileCache(cache);
  EXPECT_EQ(textOf("a.html"), "<body>b</body>");
  EXPECT_EQ(fs.stats("a.html"), 2);
  EXPECT_EQ(fs.reads("a.html"), 2);
}

TEST_F(FileCacheTest, KeepsFailuresWithTheirReasons) {
  for (int round = 0; round < 2; ++round) {
    StatResult stat = cachedStatus(cache, "missing.html");
    EXPECT_FALSE(stat.ok);
    EXPECT_EQ(stat.reason, "No such file or directory");
    // Made meanwhile: the run keeps the answer it gave first.
    fs.addFile("missing.html", "now there");
  }
  EXPECT_EQ(fs.stats("missing.html"), 1);

  fs.addFolder("folder");
  StatResult stat = cachedStatus(cache, "folder");
  ASSERT_TRUE(stat.ok);
  // Examining a folder succeeds; the failure comes only when it is opened. That failure is kept as
  // well, so the second round does not try again.
  for (int round = 0; round < 2; ++round) {
    ReadResult read = cachedText(cache, "folder", stat.status);
    EXPECT_EQ(read.failure, ReadResult::kOpen);
    EXPECT_EQ(read.reason, "Is a directory");
  }
  EXPECT_EQ(fs.reads("folder"), 1);
}

TEST_F(FileCacheTest, ReadsAPipeOnceEvenWhenTheCacheIsCleared) {
  // FileKind::Other stands for what can be read only once. Were its text dropped on clearing, a
  // second read of a real pipe would find it empty or wait.
  fs.addFile("pipe", "<body>once</body>", FileKind::Other);
  EXPECT_EQ(textOf("pipe"), "<body>once</body>");
  clearFileCache(cache);
  EXPECT_EQ(textOf("pipe"), "<body>once</body>");
  EXPECT_EQ(fs.reads("pipe"), 1);
  EXPECT_EQ(fs.stats("pipe"), 1);
}

TEST_F(FileCacheTest, MapsLargeFilesAndNoticesWhenOneChanges) {
  // 1048576 bytes, enough for the text to be mapped and not copied.
  std::string large(size_t{1} << 20, 'x');
  fs.addFile("large.html", large);
  fs.addFile("small.html", "small");
  EXPECT_EQ(textOf("large.html"), large);
  EXPECT_EQ(textOf("small.html"), "small");
  // Both texts are in the cache by now; these calls fetch them again to hold them while their
  // files change.
  FileText mapped = cachedText(cache, "large.html", cachedStatus(cache, "large.html").status).text;
  FileText copied = cachedText(cache, "small.html", cachedStatus(cache, "small.html").status).text;
  EXPECT_TRUE(mapped->mapped);
  EXPECT_FALSE(mappedTextChanged(*mapped));
  fs.tick();
  fs.addFile("large.html", large);  // the same size, a newer time
  fs.addFile("small.html", "small");
  EXPECT_TRUE(mappedTextChanged(*mapped));
  // A text that was copied is what it was, whatever its file does.
  EXPECT_FALSE(mappedTextChanged(*copied));
}

// With mapping off (a watch), a large file is read into memory like any other, by the cache and
// past it.
TEST_F(FileCacheTest, ReadsLargeFilesWhenMappingIsOff) {
  cache.mapLargeFiles = false;
  std::string large((size_t{1} << 20) + 7, 'x');
  fs.addFile("large.html", large);
  FileStatus status = cachedStatus(cache, "large.html").status;
  for (const ReadResult& read :
       {cachedText(cache, "large.html", status), uncachedText(cache, "large.html", status)}) {
    ASSERT_TRUE(read.text);
    EXPECT_FALSE(read.text->mapped);
    EXPECT_EQ(std::string(read.text->text, read.text->size), large);
    EXPECT_EQ(read.text->text[read.text->size], '\0');
  }
}

#ifndef _WIN32
// On the machine's own file system: a large file that an editor cuts short while its text is
// in use (a watch round's page) leaves the text as it was read, where a mapped text would end
// the process on its next read (SIGBUS).
TEST(RealFileCache, ALargeFileReadWithMappingOffSurvivesBeingCutShort) {
  std::string folder = testing::TempDir() + "velmora-cache-XXXXXX";
  ASSERT_TRUE(mkdtemp(&folder[0]));
  std::string path = folder + "/large.html";
  std::string large(size_t{2} << 20, 'x');
  { std::ofstream(path, std::ios::binary) << large; }
  std::unique_ptr<FileSystem> fileSystem = newRealFileSystem();
  FileCache cache(*fileSystem);
  cache.mapLargeFiles = false;
  StatResult stat = cachedStatus(cache, path);
  ASSERT_TRUE(stat.ok);
  FileText text = cachedText(cache, path, stat.status).text;
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->mapped);
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  EXPECT_EQ(std::string(text->text, text->size), large);
  text.reset();
  clearFileCache(cache);
  EXPECT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(rmdir(folder.c_str()), 0);
}
#endif

TEST_F(FileCacheTest, ReadsAFileOnceUntilItsTextIsLetGo) {
  fs.addFile("page.tpl", "old");
  FileText first = cachedText(cache, "page.tpl", cachedStatus(cache, "page.tpl").status).text;
  EXPECT_EQ(textOf("page.tpl"), "old");
  EXPECT_EQ(fs.reads("page.tpl"), 1);
  // The text is let go by the file's identity, not by its path.
  forgetFileText(cache, cachedStatus(cache, "page.tpl").status.identity);
  fs.addFile("page.tpl", "new");
  // Read again; whoever holds the text it had keeps it.
  EXPECT_EQ(textOf("page.tpl"), "new");
  // `first` shares ownership of the old text, so letting it go in the cache does not free it here.
  EXPECT_STREQ(first->text, "old");
  EXPECT_EQ(fs.reads("page.tpl"), 2);
}

TEST_F(FileCacheTest, KeepsAPipesTextWhenItIsLetGo) {
  fs.addFile("body.fifo", "<body>once</body>", FileKind::Other);
  EXPECT_EQ(textOf("body.fifo"), "<body>once</body>");
  // A pipe has nothing more to give: its text stays for the whole run.
  forgetFileText(cache, cachedStatus(cache, "body.fifo").status.identity);
  EXPECT_EQ(textOf("body.fifo"), "<body>once</body>");
  EXPECT_EQ(fs.reads("body.fifo"), 1);
}
