#include "watch/watch_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/fake_watcher.h"

namespace {

const int64_t kMilli = FakeWatcher::kMilli;

struct Ran {
  int64_t startMillis;
  WatchRound round;
};

// The loop with rounds that record what they were given and when, and last `roundMillis`.
struct Harness {
  FakeClock clock;
  FakeWatcher watcher{&clock};
  std::vector<Ran> rounds;
  int64_t roundMillis = 0;
  RoundResult result;  // what every round returns
  RoundResult first;   // what the build before the loop returned, when `firstGiven`
  bool firstGiven = false;

  // The build before the loop watched `files` only (and the rounds watch more).
  void firstWatched(std::vector<std::string> files) {
    first = result;
    first.watch.files = std::move(files);
    firstGiven = true;
  }
  std::vector<std::string> notices;
  std::vector<int64_t> seen;
  LoopOptions options;

  Harness() {
    result.watch.files = {"site/a.txt", "site/b.txt"};
    result.watch.folders = {"site/content"};
    options.roundForNewlyWatched = false;
    // The saves below come 10 ms apart, closer than this.
    options.quietMillis = 30;
  }

  LoopEnd run() {
    LoopHooks hooks;
    hooks.notice = [this](const std::string& message) { notices.push_back(message); };
    hooks.changeSeen = [this](const std::vector<std::string>&, int64_t nanos) {
      seen.push_back(nanos / kMilli);
    };
    return runWatchLoop(
        watcher, firstGiven ? first : result,
        [this](const WatchRound& round) {
          rounds.push_back({clock.now / kMilli, round});
          clock.now += roundMillis * kMilli;
          return result;
        },
        options, hooks, clock);
  }
};

std::vector<std::string> paths(std::initializer_list<const char*> list) {
  return std::vector<std::string>(list.begin(), list.end());
}

}  // namespace

TEST(WatchLoop, ABurstOfSavesIsOneRoundAfterTheLastOfThem) {
  Harness h;
  for (int i = 0; i < 100; ++i) h.watcher.at(i, {"site/a.txt"});  // 100 saves, 1 ms apart
  h.watcher.at(60, {"site/b.txt"});
  LoopEnd end = h.run();
  ASSERT_EQ(h.rounds.size(), 1u);
  EXPECT_EQ(h.rounds[0].startMillis, 99 + h.options.quietMillis);
  EXPECT_EQ(h.rounds[0].round.changed, paths({"site/a.txt", "site/b.txt"}));
  EXPECT_FALSE(h.rounds[0].round.rescan);
  EXPECT_EQ(end.rounds, 1);
  EXPECT_EQ(h.seen.size(), 101u);  // every change is seen as it comes, for the benchmarks
}

TEST(WatchLoop, ASteadyStreamOfSavesIsNotPutOffForEver) {
  Harness h;
  for (int i = 0; i < 100; ++i) h.watcher.at(i * 10, {"site/a.txt"});  // one save every 10 ms
  h.run();
  ASSERT_EQ(h.rounds.size(), 2u);
  EXPECT_EQ(h.rounds[0].startMillis, h.options.longestDelayMillis);
  // The first save after that round (at 510 ms) begins the wait for the next.
  EXPECT_EQ(h.rounds[1].startMillis, 510 + h.options.longestDelayMillis);
}

// A save under way (written, not yet closed) holds the round back until it is closed, or until
// the longest delay for a file that stays open.
TEST(WatchLoop, ASaveUnderWayIsWaitedFor) {
  Harness h;
  h.watcher.writtenAt(0, {"site/a.txt"}, true);  // emptied and not yet written again
  h.watcher.writtenAt(200, {"site/a.txt"}, false);
  h.watcher.writtenAt(1000, {"site/b.txt"}, true);  // never closed
  h.run();
  ASSERT_EQ(h.rounds.size(), 2u);
  EXPECT_EQ(h.rounds[0].startMillis, 200 + h.options.quietMillis);
  EXPECT_EQ(h.rounds[1].startMillis, 1000 + h.options.longestDelayMillis);
}

TEST(WatchLoop, SavesFarApartAreRoundsOfTheirOwn) {
  Harness h;
  h.watcher.at(0, {"site/a.txt"});
  h.watcher.at(1000, {"site/b.txt"});
  h.run();
  ASSERT_EQ(h.rounds.size(), 2u);
  EXPECT_EQ(h.rounds[0].round.changed, paths({"site/a.txt"}));
  EXPECT_EQ(h.rounds[1].round.changed, paths({"site/b.txt"}));
  EXPECT_EQ(h.rounds[1].startMillis, 1000 + h.options.quietMillis);
}

TEST(WatchLoop, AChangeDuringARoundStartsAnotherAfterIt) {
  Harness h;
  h.roundMillis = 200;
  h.watcher.at(0, {"site/a.txt"});
  h.watcher.at(h.options.quietMillis + 50, {"site/b.txt"});  // while the first round runs
  h.run();
  ASSERT_EQ(h.rounds.size(), 2u);
  EXPECT_EQ(h.rounds[0].round.changed, paths({"site/a.txt"}));
  EXPECT_EQ(h.rounds[1].round.changed, paths({"site/b.txt"}));
  EXPECT_GE(h.rounds[1].startMillis, h.rounds[0].startMillis + h.roundMillis);
}

TEST(WatchLoop, TemporaryFilesAndItsOwnOutputsAreNoChanges) {
  Harness h;
  h.result.ownOutputs = {"site/content/page.html", "site/a.txt"};
  // Only names that editors and velmora make for a moment, and an output of its own.
  h.watcher.at(0, {"site/content/.page.txt.swp", "site/content/4913", "site/content/page.txt~",
                   "site/content/.page.html~velmora.tmp", "site/content/#page.txt#",
                   "site/content/page.html"});
  h.watcher.at(500, {"site/content/.#page.txt", "site/content/.page.html~velmora-2.tmp"});
  // A watched file that is an output too still counts, and so does a real entry.
  h.watcher.at(1000, {"site/content/.new.txt.swx", "site/a.txt", "site/content/new.txt"});
  h.run();
  ASSERT_EQ(h.rounds.size(), 1u);
  EXPECT_EQ(h.rounds[0].round.changed, paths({"site/a.txt", "site/content/new.txt"}));
  EXPECT_EQ(h.rounds[0].startMillis, 1000 + h.options.quietMillis);
}

TEST(WatchLoop, SpellingsOfOnePathAreOneChange) {
  Harness h;
  h.watcher.at(0, {"site/a.txt", "site\\a.txt", "site/./a.txt"});
  h.run();
  ASSERT_EQ(h.rounds.size(), 1u);
  EXPECT_EQ(h.rounds[0].round.changed.size(), 1u);
}

TEST(WatchLoop, LostEventsAreARescan) {
  Harness h;
  h.watcher.at(0, {}, true);
  h.watcher.at(10, {"site/a.txt"});
  h.watcher.at(1000, {"site/b.txt"});
  h.run();
  ASSERT_EQ(h.rounds.size(), 2u);
  EXPECT_TRUE(h.rounds[0].round.rescan);
  EXPECT_EQ(h.rounds[0].round.changed, paths({"site/a.txt"}));
  EXPECT_FALSE(h.rounds[1].round.rescan);  // a rescan is handed on once
}

TEST(WatchLoop, AStopEndsItWithoutTheRoundThatWasWaiting) {
  Harness h;
  h.watcher.at(0, {"site/a.txt"});
  h.watcher.at(1000, {"site/b.txt"});
  h.watcher.stopAt(1010);  // before b's round was due
  h.watcher.at(2000, {"site/a.txt"});
  h.result.clean = false;
  LoopEnd end = h.run();
  ASSERT_EQ(h.rounds.size(), 1u);
  EXPECT_EQ(end.rounds, 1);
  EXPECT_FALSE(end.lastRoundClean);
}

// The round under way finishes (its pages are written or cleaned up as ever), and no other
// round starts, though a change came during it.
TEST(WatchLoop, AStopDuringARoundEndsTheLoopAfterIt) {
  Harness h;
  h.roundMillis = 200;
  h.watcher.at(0, {"site/a.txt"});
  h.watcher.at(h.options.quietMillis + 50, {"site/b.txt"});
  h.watcher.stopAt(h.options.quietMillis + 100);
  h.firstWatched({"site/a.txt"});
  LoopEnd end = h.run();
  ASSERT_EQ(h.rounds.size(), 1u);
  EXPECT_EQ(h.rounds[0].round.changed, paths({"site/a.txt"}));
  EXPECT_TRUE(end.lastRoundClean);
  EXPECT_EQ(h.watcher.lists.size(), 2u);  // the round's list was taken before the end
}

TEST(WatchLoop, EndsCleanWhenStoppedBeforeAnyRound) {
  Harness h;
  h.watcher.stopAt(5);
  LoopEnd end = h.run();
  EXPECT_TRUE(h.rounds.empty());
  EXPECT_TRUE(end.lastRoundClean);
}

TEST(WatchLoop, WatchesWhatEachRoundNames) {
  Harness h;
  h.firstWatched({"site/a.txt"});
  h.watcher.at(0, {"site/a.txt"});
  h.run();
  ASSERT_EQ(h.watcher.lists.size(), 2u);  // the first build's, and the round's
  EXPECT_EQ(h.watcher.lists[1].files, h.result.watch.files);
  EXPECT_EQ(h.watcher.lists[1].folders, h.result.watch.folders);
}

// A round that names what is watched already hands the watcher nothing: a large site's list
// is gone over only when it changes.
TEST(WatchLoop, AnUnchangedListIsNotHandedOverAgain) {
  Harness h;
  h.watcher.at(0, {"site/a.txt"});
  h.watcher.at(1000, {"site/b.txt"});
  h.run();
  ASSERT_EQ(h.rounds.size(), 2u);
  EXPECT_EQ(h.watcher.lists.size(), 1u);  // the first build's only
}

TEST(WatchLoop, ExaminesWhatItBeganToWatchOnceInARoundOfItsOwn) {
  Harness h;
  h.options.roundForNewlyWatched = true;
  h.watcher.at(1000, {"site/a.txt"});
  h.watcher.at(2000, {"site/a.txt"});
  std::vector<RoundResult> results(4, h.result);
  results[1].watch.files.push_back("site/include.txt");  // the round after a's change
  int calls = 0;
  FakeClock& clock = h.clock;
  std::vector<Ran> ran;
  runWatchLoop(
      h.watcher, h.result,
      [&](const WatchRound& round) {
        ran.push_back({clock.now / kMilli, round});
        return results[static_cast<size_t>(calls++)];
      },
      h.options, LoopHooks(), clock);
  ASSERT_EQ(ran.size(), 4u);
  // What the first build read before the watch began.
  EXPECT_EQ(ran[0].startMillis, 0);
  EXPECT_EQ(ran[0].round.newlyWatched, paths({"site/a.txt", "site/b.txt", "site/content"}));
  EXPECT_TRUE(ran[0].round.changed.empty());
  EXPECT_EQ(ran[1].round.changed, paths({"site/a.txt"}));
  // At once after the round that named it.
  EXPECT_EQ(ran[2].startMillis, ran[1].startMillis);
  EXPECT_EQ(ran[2].round.newlyWatched, paths({"site/include.txt"}));
  EXPECT_TRUE(ran[2].round.changed.empty());
  EXPECT_EQ(ran[3].round.changed, paths({"site/a.txt"}));
  EXPECT_TRUE(ran[3].round.newlyWatched.empty());
}

TEST(WatchLoop, PassesNoticesOn) {
  Harness h;
  h.watcher.noticeAt(0, "watching by polling");
  h.run();
  EXPECT_EQ(h.notices, paths({"watching by polling"}));
  EXPECT_TRUE(h.rounds.empty());
}
