#include "text/file_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory_file_system.h"

namespace {

// Reads `path` through `cache`, as the readers do.
FileText textOf(FileCache& cache, const std::string& path) {
  StatResult stat = cachedStatus(cache, path);
  EXPECT_TRUE(stat.ok) << path;
  return cachedText(cache, path, stat.status).text;
}

TEST(FileCache, ReadsAFileOnceUntilItsTextIsLetGo) {
  MemoryFileSystem fs;
  fs.addFile("page.tpl", "old");
  FileCache cache(fs);
  FileText first = textOf(cache, "page.tpl");
  EXPECT_EQ(textOf(cache, "page.tpl"), first);
  EXPECT_EQ(fs.reads("page.tpl"), 1);
  forgetFileText(cache, cachedStatus(cache, "page.tpl").status.identity);
  fs.addFile("page.tpl", "new");
  // Read again; whoever holds the text it had keeps it.
  EXPECT_STREQ(textOf(cache, "page.tpl")->text, "new");
  EXPECT_STREQ(first->text, "old");
  EXPECT_EQ(fs.reads("page.tpl"), 2);
}

TEST(FileCache, KeepsAPipesTextForTheWholeRun) {
  MemoryFileSystem fs;
  fs.addFile("body.fifo", "<body>once</body>", FileKind::Other);
  fs.addFile("page.tpl", "x");
  FileCache cache(fs);
  EXPECT_STREQ(textOf(cache, "body.fifo")->text, "<body>once</body>");
  textOf(cache, "page.tpl");
  // Neither letting the text go nor reading afresh reads the pipe again: it has nothing more.
  forgetFileText(cache, cachedStatus(cache, "body.fifo").status.identity);
  clearFileCache(cache);
  EXPECT_STREQ(textOf(cache, "body.fifo")->text, "<body>once</body>");
  EXPECT_EQ(fs.reads("body.fifo"), 1);
  textOf(cache, "page.tpl");
  EXPECT_EQ(fs.reads("page.tpl"), 2);
}

}  // namespace
