// A whole batch over the file system held in memory: its lines and pattern lines planned and
// made, the settings record, and the refusals, as the process's standard error reports them.
#include "batch/batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/command_line.h"
#include "support/memory_file_system.h"

namespace {

// Fixture that keeps one in-memory file system for a whole test, so a later run meets the pages an
// earlier run left there. `errors` holds only the latest run's standard error.
struct BatchTest : testing::Test {
  MemoryFileSystem fs;
  std::string errors;

  // Runs the batch file `batch` with the common options `args`, as `velmora ARGS -b site.batch`.
  int run(const std::vector<std::string>& args, int jobs = 4) {
    // The arguments pass through the real option scanner. Capture begins after that, so `errors`
    // holds what `runBatch` writes and nothing from the scan.
    RunOptions options;
    Settings common;
    std::vector<std::string> line{"velmora"};
    line.insert(line.end(), args.begin(), args.end());
    line.insert(line.end(), {"-b", "site.batch", "-j", std::to_string(jobs)});
    scanCommandLine(line, &options, &common);
    testing::internal::CaptureStderr();
    int status = runBatch(options, common, fs);
    errors = testing::internal::GetCapturedStderr();
    return status;
  }

  std::string lastLine() const {
    // Trailing newlines are skipped first, so "x\ny\n" gives "y". With no earlier newline, `start`
    // is npos and `end - start` wraps round to `end + 1`, the length of the single line; empty
    // output gives "".
    std::string::size_type end = errors.find_last_not_of('\n');
    std::string::size_type start = errors.rfind('\n', end);
    return errors.substr(start == std::string::npos ? 0 : start + 1, end - start);
  }

  // Two pattern lines that give three pages, two from `pages/en` and one from `pages/de`. `lang`
  // shows in each page, which tells which line's options made it.
  void site() {
    fs.addFile("page.tpl", "<p>@[Tag:lang]</p>@[Content:main]");
    fs.addFile("pages/en/a.html", "<body>a</body>");
    fs.addFile("pages/en/b.html", "<body>b</body>");
    fs.addFile("pages/de/c.html", "<body>c</body>");
    fs.addFile("site.batch",
               "-c main=pages/en/*.html -o en/*.html -t lang=en\n"
               "-c main=pages/de/*.html -o de/*.html -t lang=de\n");
    fs.tick();
  }
};

}  // namespace

TEST_F(BatchTest, MakesEveryPageOnceThenFindsThemUpToDateAndRemakesWhatChanged) {
  site();
  for (int jobs : {1, 4}) {
    // Removing the outputs makes the second pass, with 4 jobs, build all three again instead of
    // finding those of the 1-job pass.
    for (const char* page : {"en/a.html", "en/b.html", "de/c.html"}) fs.remove(page);
    EXPECT_EQ(run({"-i", "page.tpl"}, jobs), 0) << errors;
    EXPECT_EQ(lastLine(), "3 pages: 3 made, 0 up to date, 0 failed") << errors;
    EXPECT_EQ(fs.find("en/b.html")->bytes, "<p>en</p>b");
    EXPECT_EQ(fs.find("de/c.html")->bytes, "<p>de</p>c");
    fs.tick();
    EXPECT_EQ(run({"-i", "page.tpl"}, jobs), 0);
    EXPECT_EQ(lastLine(), "3 pages: 0 made, 3 up to date, 0 failed") << errors;
  }
  // A changed option remakes its pages, whatever their dates.
  fs.addFile("site.batch",
             "-c main=pages/en/*.html -o en/*.html -t lang=en\n"
             "-c main=pages/de/*.html -o de/*.html -t lang=DE\n");
  fs.tick();
  EXPECT_EQ(run({"-i", "page.tpl"}), 0);
  // Only the second line's `lang` differs and no source was touched, so the one `de` page is
  // remade and the two `en` pages stay.
  EXPECT_EQ(lastLine(), "3 pages: 1 made, 2 up to date, 0 failed") << errors;
  EXPECT_EQ(fs.find("de/c.html")->bytes, "<p>DE</p>c");
  // A new file under a pattern is a new page.
  fs.addFile("pages/en/new.html", "<body>n</body>");
  fs.tick();
  EXPECT_EQ(run({"-i", "page.tpl"}), 0);
  EXPECT_EQ(lastLine(), "4 pages: 1 made, 3 up to date, 0 failed") << errors;
  EXPECT_EQ(fs.find("en/new.html")->bytes, "<p>en</p>n");
}

TEST_F(BatchTest, RefusesLinesThatWouldWriteOneFileOrWhatAnotherLineReads) {
  fs.addFile("page.tpl", "@[Content:main]");
  fs.addFile("a.html", "<body>a</body>");
  fs.addFile("site.batch",
             "-o out.html -c main=a.html\n"
             "-o ./out.html -c main=a.html\n"
             "-o a.html -c main=a.html\n"
             "-o b.html -c main=out.html\n");
  fs.tick();
  EXPECT_EQ(run({"-i", "page.tpl"}), 1);
  // Each search spans a whole report, so its lines must stand together, while the order of the
  // reports is left open.
  EXPECT_NE(errors.find("Error: output file ./out.html is written by line 1 of the batch already\n"
                        "  batch line site.batch:2, output ./out.html\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Error: input and output file must be different!\n"
                        "  hint: line 1 of the batch reads a.html\n"
                        "  batch line site.batch:3, output a.html\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Error: input and output file must be different!\n"
                        "  hint: line 4 of the batch reads out.html\n"
                        "  batch line site.batch:1, output out.html\n"),
            std::string::npos)
      << errors;
  EXPECT_EQ(lastLine(), "4 pages: 0 made, 0 up to date, 4 failed") << errors;
  // A refused batch leaves the source as it was and creates no output.
  EXPECT_EQ(fs.find("a.html")->bytes, "<body>a</body>");
  EXPECT_EQ(fs.find("out.html"), nullptr);
}
