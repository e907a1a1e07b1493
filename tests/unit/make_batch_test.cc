// Making a batch's pages when a page ends with an error that no page can report (memory that ran
// out even for its message): the making stops, on one thread or many, and the error reaches the
// batch's caller; the pages already in place stay whole, and no temporary file is left.
#include "batch/make_batch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "page/command_line.h"
#include "support/memory_file_system.h"

namespace {

TEST(MakeBatch, StopsAtAnErrorNoPageReportsAndHandsItToTheCaller) {
  for (int jobs : {1, 4}) {
    MemoryFileSystem fs;
    fs.addFile("page.tpl", "@[Content:main]");
    std::string batch;
    for (int i = 0; i < 40; ++i) {
      std::string name = std::to_string(i);
      fs.addFile("c" + name + (i == 7 ? ".bad" : ".html"), "<body>" + name + "</body>");
      batch += "-o p" + name + ".html -c main=c" + name + (i == 7 ? ".bad" : ".html") + "\n";
    }
    fs.addFile("site.batch", batch);
    fs.throwingName = ".bad";
    fs.tick();
    RunOptions options;
    Settings common;
    scanCommandLine({"velmora", "-i", "page.tpl", "-b", "site.batch", "-j", std::to_string(jobs)},
                    &options, &common);
    testing::internal::CaptureStderr();
    EXPECT_THROW(runBatch(options, common, fs), std::runtime_error) << jobs << " jobs";
    std::string errors = testing::internal::GetCapturedStderr();
    // No summary: the batch was not made whole.
    EXPECT_EQ(errors.find(" pages: "), std::string::npos) << errors;
    int made = 0;
    for (const auto& file : fs.files()) {
      EXPECT_EQ(file.first.find("~velmora"), std::string::npos) << file.first;
      if (file.first.size() < 7 || file.first[0] != 'p' || file.first[1] > '9') continue;
      ++made;
      std::string number = file.first.substr(1, file.first.size() - 6);
      EXPECT_EQ(file.second.bytes, number) << file.first;
      EXPECT_NE(errors.find("generating file " + file.first + " ... done.\n"), std::string::npos)
          << file.first << " is not shown:\n"
          << errors;
    }
    EXPECT_EQ(fs.find("p7.html"), nullptr);
    // One thread makes the pages in order and stops at the seventh; of four, each stops after
    // the page it is making.
    if (jobs == 1) {
      EXPECT_EQ(made, 7);
    } else {
      EXPECT_LT(made, 40);
    }
  }
}

}  // namespace
