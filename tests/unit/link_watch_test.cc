// The link check of a watch's rounds over the file system held in memory: which pages a round
// reads again (those it made, those whose links lead to a page that came or went, those whose
// fragments name a page made again) and what it tells of them.
#include "check/link_watch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "page/command_line.h"
#include "support/memory_file_system.h"
#include "watch/batch_watch.h"

namespace {

const std::vector<std::string> kCommandLine = {"velmora",    "-i", "page.tpl", "-b",
                                               "site.batch", "-j", "3",        "-w"};

struct LinkWatchTest : testing::Test {
  MemoryFileSystem fs;
  RunOptions run;
  Settings common;
  std::vector<WatchRoundReport> told;
  std::unique_ptr<BatchWatch> watch;
  std::map<std::string, int> readsBefore;

  // a.html links to b.html, c.html to an id of b.html, d.html to e.html, which is not made
  // yet; f.html links to nothing.
  LinkWatchTest() {
    scanCommandLine(kCommandLine, &run, &common);
    fs.addFile("page.tpl", "<body>@[Content:main]</body>");
    fs.addFile("pages/a.html", "<body><a href=\"b.html\">b</a>");
    fs.addFile("pages/b.html", "<body><h1 id=\"x\">b</h1>");
    fs.addFile("pages/c.html", "<body><a href=\"b.html#x\">x</a>");
    fs.addFile("pages/d.html", "<body><a href=\"e.html\">e</a>");
    fs.addFile("pages/f.html", "<body><p>f</p>");
    fs.addFile("site.batch", "-c main=pages/*.html -o *.html\n");
    fs.tick();
    watch.reset(new BatchWatch(run, common, fs,
                               [this](const WatchRoundReport& report) { told.push_back(report); }));
  }

  // What the rounds told of broken links since `from`: each page's warnings.
  std::string warnings(size_t from) const {
    std::string all;
    for (size_t r = from; r < told.size(); ++r) {
      for (const FailedPage& page : told[r].failures) all += page.messages;
    }
    return all;
  }

  // The pages read since the last call, as "a b ...".
  std::string pagesRead() {
    std::string read;
    for (const char* page : {"a", "b", "c", "d", "e", "f"}) {
      std::string file = std::string(page) + ".html";
      int now = fs.reads(file);
      if (now != readsBefore[file]) read += (read.empty() ? "" : " ") + std::string(page);
      readsBefore[file] = now;
    }
    return read;
  }

  // A round for the changed files; returns the warnings it told.
  std::string round(std::vector<std::string> changed) {
    fs.tick();
    size_t from = told.size();
    WatchRound changes;
    changes.changed = std::move(changed);
    testing::internal::CaptureStderr();
    watch->round(changes);
    testing::internal::GetCapturedStderr();
    return warnings(from);
  }
};

}  // namespace

TEST_F(LinkWatchTest, ARoundReadsThePagesItMadeAndThoseWhoseLinksItsChangesReach) {
  testing::internal::CaptureStderr();
  watch->first();
  testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings(0).find("Warning: broken link e.html in page d.html: no such file"),
            std::string::npos)
      << warnings(0);
  EXPECT_EQ(pagesRead(), "a b c d f");

  // b.html made again, its id kept: the page that names the id is read again, the one that
  // only links to b.html is not.
  fs.addFile("pages/b.html", "<body><h1 id=\"x\">b again</h1>");
  EXPECT_EQ(round({"pages/b.html"}), "");
  EXPECT_EQ(pagesRead(), "b c");

  // The id gone: c.html is told so.
  fs.addFile("pages/b.html", "<body><h1 id=\"y\">b</h1>");
  EXPECT_NE(
      round({"pages/b.html"}).find("broken link b.html#x in page c.html: no element with id 'x'"),
      std::string::npos);
  EXPECT_EQ(pagesRead(), "b c");

  // e.html comes: d.html, which links to it, is read again and is fine.
  fs.addFile("pages/e.html", "<body><p>e</p>");
  EXPECT_EQ(round({"pages/e.html"}), "");
  EXPECT_EQ(pagesRead(), "d e");

  // f.html goes: no page linked to it, none is read.
  fs.remove("pages/f.html");
  round({"pages/f.html"});
  EXPECT_EQ(pagesRead(), "");

  // b.html goes, and its page with it: both pages that linked to it are read again, and told
  // so.
  fs.remove("pages/b.html");
  fs.remove("b.html");
  std::string gone = round({"pages/b.html"});
  EXPECT_EQ(pagesRead(), "a c");
  EXPECT_NE(gone.find("broken link b.html in page a.html: no such file"), std::string::npos)
      << gone;
  EXPECT_NE(gone.find("broken link b.html#x in page c.html: no such file"), std::string::npos)
      << gone;
}
