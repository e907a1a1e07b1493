// The watch's rounds over the file system held in memory: what a change makes again, what a
// round tells the browser, and a watch loop with scripted events and saves made during a round.
#include "watch/batch_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "page/command_line.h"
#include "support/fake_watcher.h"
#include "support/memory_file_system.h"

namespace {

// The watch's command line: `velmora -i page.tpl -b site.batch -j 3 -w`.
const std::vector<std::string> kCommandLine = {"velmora",    "-i", "page.tpl", "-b",
                                               "site.batch", "-j", "3",        "-w"};

RunOptions runOptions() {
  RunOptions run;
  Settings common;
  scanCommandLine(kCommandLine, &run, &common);
  return run;
}

Settings commonOptions() {
  RunOptions run;
  Settings common;
  scanCommandLine(kCommandLine, &run, &common);
  return common;
}

struct BatchWatchTest : testing::Test {
  MemoryFileSystem fs;
  RunOptions run = runOptions();
  Settings common = commonOptions();
  std::vector<WatchRoundReport> told;  ///< what each round told the browser
  std::string lastErrors;              ///< what the last round wrote on standard error

  BatchWatchTest() {
    fs.addFile("page.tpl", "[@[Content:main]]@[Include:foot.html]");
    fs.addFile("foot.html", "-");
    fs.addFile("pages/a.html", "<body>a</body>");
    fs.addFile("pages/b.html", "<body>b</body>");
    fs.addFile("solo.html", "<body>solo</body>");
    fs.addFile("site.batch", "-c main=pages/*.html -o *.html\n-c main=solo.html -o s.html\n");
    fs.tick();
  }

  BatchWatch watch{run, common, fs,
                   [this](const WatchRoundReport& report) { told.push_back(report); }};

  RoundResult round(std::vector<std::string> changed) {
    fs.tick();
    WatchRound changes;
    changes.changed = std::move(changed);
    testing::internal::CaptureStderr();
    RoundResult result = watch.round(changes);
    lastErrors = testing::internal::GetCapturedStderr();
    return result;
  }

  RoundResult first() {
    testing::internal::CaptureStderr();
    RoundResult result = watch.first();
    testing::internal::GetCapturedStderr();
    return result;
  }

  std::vector<std::string> lastMade() const {
    return told.empty() ? std::vector<std::string>() : told.back().madeOutputs;
  }
};

}  // namespace

TEST_F(BatchWatchTest, AnEditMakesAgainExactlyThePagesMadeFromTheFile) {
  RoundResult built = first();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].madeOutputs.size(), 3u);
  EXPECT_EQ(built.watch.files,
            (std::vector<std::string>{"site.batch", "foot.html", "page.tpl", "pages/a.html",
                                      "pages/b.html", "solo.html"}));
  EXPECT_EQ(built.watch.folders, std::vector<std::string>{"pages"});

  fs.addFile("pages/b.html", "<body>b2</body>");
  RoundResult edited = round({"pages/b.html"});
  EXPECT_EQ(lastMade(), std::vector<std::string>{"b.html"});
  EXPECT_EQ(fs.find("b.html")->bytes, "[b2]-");
  EXPECT_TRUE(edited.sameWatch) << "an edit changes nothing that is watched";

  fs.addFile("foot.html", "+");
  round({"foot.html"});
  EXPECT_EQ(lastMade(), (std::vector<std::string>{"a.html", "b.html", "s.html"}));

  size_t rounds = told.size();
  fs.addFile("unrelated.txt", "x");
  EXPECT_TRUE(round({"unrelated.txt"}).sameWatch);
  EXPECT_EQ(told.size(), rounds) << "a file no page is made from makes no round";
}

TEST_F(BatchWatchTest, AFileThatComesOrGoesUnderAPatternIsAPageThatComesOrGoes) {
  first();
  fs.addFile("pages/c.html", "<body>c</body>");
  RoundResult added = round({"pages/c.html"});
  EXPECT_EQ(lastMade(), std::vector<std::string>{"c.html"}) << "the other pages are kept as made";
  EXPECT_EQ(fs.find("c.html")->bytes, "[c]-");
  EXPECT_NE(std::find(added.watch.files.begin(), added.watch.files.end(), "pages/c.html"),
            added.watch.files.end());

  fs.remove("pages/a.html");
  RoundResult removed = round({"pages/a.html"});
  EXPECT_EQ(std::find(removed.watch.files.begin(), removed.watch.files.end(), "pages/a.html"),
            removed.watch.files.end());
  // Its page is no longer made: an edit of what it was made from makes only the others.
  fs.addFile("foot.html", "+");
  round({"foot.html"});
  EXPECT_EQ(lastMade(), (std::vector<std::string>{"b.html", "c.html", "s.html"}));
}

TEST_F(BatchWatchTest, AFileThatTakesTheIdentityOfAPageMadeAgainIsNoPageOfTheBatch) {
  // The file system gives the identity of a file that is gone to the next file made, as real
  // ones give a freed inode: the plan kept between rounds must not take the new file for the
  // page it remade.
  first();
  fs.addFile("solo.html", "<body>solo 2</body>");
  round({"solo.html"});  // s.html made again: the file it replaced is gone
  fs.addFile("pages/c.html", "<body>c</body>");
  round({"pages/c.html"});
  ASSERT_EQ(told.back().failures.size(), 0u) << told.back().failures[0].messages;
  EXPECT_EQ(lastMade(), std::vector<std::string>{"c.html"});
}

TEST_F(BatchWatchTest, ReadsLargeFilesWholeRatherThanMappingThem) {
  // An editor may cut a file short while a round reads it: a mapped file would end the watch.
  fs.addFile("pages/large.html", "<body>" + std::string(2 << 20, 'x') + "</body>");
  first();
  EXPECT_GT(fs.reads("pages/large.html"), 0);
  EXPECT_EQ(fs.maps("pages/large.html"), 0);
  fs.addFile("pages/large.html", "<body>" + std::string(3 << 20, 'y') + "</body>");
  round({"pages/large.html"});
  EXPECT_EQ(fs.maps("pages/large.html"), 0);
  EXPECT_EQ(fs.find("large.html")->bytes.size(), (3u << 20) + 3);
}

TEST_F(BatchWatchTest, AnEditOfTheBatchFilePlansItAgain) {
  first();
  fs.addFile("site.batch", "-c main=pages/*.html -o *.html\n-c main=solo.html -o t.html\n");
  round({"site.batch"});
  EXPECT_EQ(lastMade(), std::vector<std::string>{"t.html"}) << lastErrors;
  EXPECT_EQ(fs.find("t.html")->bytes, "[solo]-");
}

TEST_F(BatchWatchTest, ASaveDuringARoundGetsARoundAfterIt) {
  FakeClock clock;
  FakeWatcher watcher(&clock);
  RoundResult built = first();
  // The first save's round: while it makes its page, the file is saved again.
  bool savedDuring = false;
  told.clear();
  BatchWatch during(run, common, fs, [&](const WatchRoundReport& report) {
    told.push_back(report);
    if (!savedDuring && !report.madeOutputs.empty() && report.madeOutputs[0] == "b.html") {
      savedDuring = true;
      fs.tick();
      fs.addFile("pages/b.html", "<body>b3</body>");
      watcher.at(60, {"pages/b.html"});
    }
  });
  testing::internal::CaptureStderr();
  RoundResult start = during.first();
  watcher.at(10, {"pages/b.html"}, false, [&] {
    fs.tick();
    fs.addFile("pages/b.html", "<body>b2</body>");
  });
  LoopEnd end = runWatchLoop(
      watcher, start, [&](const WatchRound& changes) { return during.round(changes); },
      LoopOptions(), LoopHooks(), clock);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(end.lastRoundClean);
  EXPECT_TRUE(savedDuring);
  EXPECT_EQ(fs.find("b.html")->bytes, "[b3]-") << "the page follows the last save";
  (void)built;
}

TEST_F(BatchWatchTest, ABatchFileMissingAtStartIsWaitedForWithOneLine) {
  std::string batch = fs.find("site.batch")->bytes;
  fs.remove("site.batch");
  testing::internal::CaptureStderr();
  RoundResult waiting = watch.first();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "waiting for batch file site.batch: No such file or directory (Ctrl+C ends)\n")
      << "one line, and no usage text";
  EXPECT_FALSE(waiting.clean) << "a stop now ends with status 1";
  EXPECT_EQ(waiting.watch.files, std::vector<std::string>{"site.batch"});
  EXPECT_FALSE(watch.madeOnce());
  EXPECT_TRUE(told.empty());

  // Rounds while it is still missing say nothing more.
  RoundResult still = round({"site.batch"});
  EXPECT_EQ(lastErrors, "");
  EXPECT_FALSE(still.clean);

  fs.addFile("site.batch", batch);
  RoundResult made = round({"site.batch"});
  EXPECT_TRUE(watch.madeOnce());
  EXPECT_TRUE(made.clean);
  EXPECT_EQ(lastMade(), (std::vector<std::string>{"a.html", "b.html", "s.html"}));
  EXPECT_NE(lastErrors.find("3 pages: 3 made"), std::string::npos)
      << "the first round that finds it makes the batch as a first build does: " << lastErrors;
}

TEST_F(BatchWatchTest, AStopWhileTheBatchFileIsMissingEndsWithStatus1) {
  fs.remove("site.batch");
  FakeClock clock;
  FakeWatcher watcher(&clock);
  testing::internal::CaptureStderr();
  RoundResult start = watch.first();
  watcher.stopAt(1000);
  LoopEnd end = runWatchLoop(
      watcher, start, [&](const WatchRound& changes) { return watch.round(changes); },
      LoopOptions(), LoopHooks(), clock);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(end.lastRoundClean);
}

TEST_F(BatchWatchTest, ABatchFileThatCannotBeReadIsWatchedOnceAndToldOnce) {
  FakeClock clock;
  FakeWatcher watcher(&clock);
  RoundResult start = first();
  std::string batch = fs.find("site.batch")->bytes;
  watcher.at(10, {"site.batch"}, false, [&] { fs.remove("site.batch"); });
  watcher.at(100, {"site.batch"});
  watcher.at(200, {"site.batch"}, true);
  watcher.at(300, {"site.batch"}, false, [&] {
    fs.tick();
    fs.addFile("site.batch", batch + "-c main=solo.html -o t.html\n");
  });
  watcher.stopAt(400);
  testing::internal::CaptureStderr();
  runWatchLoop(
      watcher, start, [&](const WatchRound& changes) { return watch.round(changes); },
      LoopOptions(), LoopHooks(), clock);
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(watcher.lists.empty());
  for (const WatchList& list : watcher.lists) {
    EXPECT_EQ(std::count(list.files.begin(), list.files.end(), "site.batch"), 1);
  }
  EXPECT_EQ(said.find("Error: can not read batch file site.batch: No such file or directory\n"), 0u)
      << said;
  EXPECT_EQ(said.find("can not read", 8), std::string::npos) << "told once: " << said;
  EXPECT_EQ(said.find("Usage"), std::string::npos) << said;
  EXPECT_EQ(lastMade(), std::vector<std::string>{"t.html"}) << said;
  EXPECT_NE(fs.find("a.html"), nullptr) << "the pages stayed while it could not be read";
}

// The batch file changed during a round whose events did not name it (they come with the next
// burst): a round for another change plans the batch again from its new text, as a whole,
// rather than the old plan's line numbers applied to the new lines.
TEST_F(BatchWatchTest, ARoundAfterTheBatchFileChangedPlansItAgainAsAWhole) {
  first();
  fs.addFile("site.batch",
             "-c main=solo.html -o t.html\n-c main=pages/*.html -o *.html -t x=1\n"
             "-c main=solo.html -o s.html\n");
  fs.addFile("pages/c.html", "<body>c</body>");
  round({"pages/c.html"});
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().failures.size(), 0u);
  EXPECT_EQ(lastMade(), (std::vector<std::string>{"t.html", "a.html", "b.html", "c.html"}))
      << lastErrors;
  // A page of the new text's second line fails with that line's number.
  fs.addFile("pages/d.html", "no body");
  round({"pages/d.html"});
  ASSERT_EQ(told.back().failures.size(), 1u);
  EXPECT_NE(told.back().failures[0].messages.find("batch line site.batch:2, output d.html"),
            std::string::npos)
      << told.back().failures[0].messages;
}

// `git checkout` of another branch and back: the folder a pattern searches goes, with its files,
// and comes back.
TEST_F(BatchWatchTest, ASourceFolderRemovedAndRestoredGivesItsPagesBack) {
  first();
  fs.remove("pages");
  round({"pages"});
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(told.back().failures.empty());
  EXPECT_EQ(fs.find("a.html"), nullptr) << "the page of a removed source is removed";
  EXPECT_NE(fs.find("s.html"), nullptr);
  fs.addFile("pages/a.html", "<body>a</body>");
  fs.addFile("pages/b.html", "<body>b</body>");
  RoundResult back = round({"pages"});
  EXPECT_EQ(lastMade(), (std::vector<std::string>{"a.html", "b.html"})) << lastErrors;
  ASSERT_NE(fs.find("a.html"), nullptr);
  EXPECT_EQ(fs.find("a.html")->bytes, "[a]-");
  EXPECT_EQ(std::count(back.watch.files.begin(), back.watch.files.end(), "pages/a.html"), 1);
  fs.addFile("pages/a.html", "<body>a2</body>");
  round({"pages/a.html"});
  EXPECT_EQ(lastMade(), std::vector<std::string>{"a.html"}) << "watched again";
}

// A release unpacked in place of the searched folder, its files older than the pages: dates
// alone would call every page up to date.
TEST_F(BatchWatchTest, ASearchedFolderReplacedWholeIsSeenWhateverTheDatesOfItsFiles) {
  first();
  int64_t past = fs.find("pages/a.html")->modifiedNanos - 1000;
  fs.remove("pages");
  fs.addFile("pages/a.html", "<body>new a</body>");
  fs.addFile("pages/c.html", "<body>c</body>");
  fs.setTime("pages/a.html", past);
  fs.setTime("pages/c.html", past);
  round({"pages"});
  EXPECT_EQ(lastMade(), (std::vector<std::string>{"a.html", "c.html"})) << lastErrors;
  ASSERT_NE(fs.find("a.html"), nullptr);
  EXPECT_EQ(fs.find("a.html")->bytes, "[new a]-");
  EXPECT_EQ(fs.find("b.html"), nullptr) << lastErrors;
}

TEST_F(BatchWatchTest, AFileAPageNoLongerUsesMakesItAgainNoMore) {
  first();
  fs.addFile("page.tpl", "[@[Content:main]]");
  RoundResult dropped = round({"page.tpl"});
  EXPECT_EQ(lastMade(), (std::vector<std::string>{"a.html", "b.html", "s.html"}));
  EXPECT_EQ(std::count(dropped.watch.files.begin(), dropped.watch.files.end(), "foot.html"), 0);
  size_t rounds = told.size();
  fs.addFile("foot.html", "no longer included");
  round({"foot.html"});
  EXPECT_EQ(told.size(), rounds) << "an edit of what no page is made from makes no page";
  EXPECT_EQ(fs.find("a.html")->bytes, "[a]");
}

// Between the first build's reading of the batch file and the watches' start, the file is
// saved: no event will tell of it, so the round that examines what came to be watched does.
TEST_F(BatchWatchTest, ABatchFileEditedWhileTheWatchIsSetUpIsPlannedAgain) {
  FakeClock clock;
  FakeWatcher watcher(&clock);
  bool saved = false;
  BatchWatch setUp(run, common, fs, [&](const WatchRoundReport& report) {
    told.push_back(report);
    if (saved) return;
    saved = true;
    fs.tick();
    fs.addFile("site.batch", fs.find("site.batch")->bytes + "-c main=solo.html -o t.html\n");
  });
  testing::internal::CaptureStderr();
  RoundResult start = setUp.first();
  watcher.stopAt(1000);
  runWatchLoop(
      watcher, start, [&](const WatchRound& changes) { return setUp.round(changes); },
      LoopOptions(), LoopHooks(), clock);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(saved);
  EXPECT_EQ(lastMade(), std::vector<std::string>{"t.html"}) << said;
  EXPECT_NE(fs.find("t.html"), nullptr);
}

TEST_F(BatchWatchTest, AnEarlierVelmorasRecordInTheFolderIsRemovedOnce) {
  fs.addFile(".velmora-state",
             "# velmora: the settings each page of the batch was made with\nabc\ta.html\n");
  testing::internal::CaptureStderr();
  watch.first();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("removed file .velmora-state, the settings record of an earlier velmora"), 0u)
      << said;
  ASSERT_NE(fs.find(".velmora-state"), nullptr) << "the batch file's own record, written anew";
  EXPECT_EQ(fs.find(".velmora-state")->bytes.rfind("# velmora: what this batch made", 0), 0u);
  fs.addFile("pages/b.html", "<body>b2</body>");
  round({"pages/b.html"});
  EXPECT_EQ(lastErrors.find("removed file .velmora-state"), std::string::npos) << lastErrors;
}
