/*
 * Exercises a list of unfinished files that free functions share, with no object to pass around.
 * The helpers put each registration and removal between beginPendingChange and endPendingChange,
 * then read the list back as paths or as nodes. Stopping changes is permanent, so the test that
 * does it runs in a child process.
 */
#include "platform/pending_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

std::set<std::string> pendingTempFiles() {
  std::set<std::string> paths;
  forEachPendingFile(PendingKind::TempFile, [&](const PendingFile& f) { paths.insert(f.path); });
  return paths;
}

// Walks the nodes themselves, not the entries that forEachPendingFile reports, so growth of the
// list shows here.
size_t nodes() {
  size_t count = 0;
  for (auto* node = pending_files_detail::first(); node; node = pending_files_detail::next(node)) {
    ++count;
  }
  return count;
}

PendingEntry add(const char* path) {
  EXPECT_TRUE(beginPendingChange());
  PendingEntry entry = registerPendingFile(PendingKind::TempFile, path);
  endPendingChange();
  return entry;
}

void forget(PendingEntry entry) {
  EXPECT_TRUE(beginPendingChange());
  forgetPendingFile(entry);
  endPendingChange();
}

}  // namespace

TEST(PendingFiles, AForgottenEntryIsGoneAndItsPlaceTakenAgain) {
  PendingEntry a = add("a.tmp");
  PendingEntry b = add("b.tmp");
  PendingEntry c = add("c.tmp");
  forget(b);
  EXPECT_EQ(pendingTempFiles(), (std::set<std::string>{"a.tmp", "c.tmp"}));
  EXPECT_FALSE(isPendingFile(PendingKind::TempFile, "b.tmp"));
  EXPECT_FALSE(isPendingFile(PendingKind::TempFolder, "a.tmp"));
  // Counted after b was forgotten: each later page is forgotten before the next is added, so one
  // free place serves all 10000.
  size_t before = nodes();
  // Pages made one after another, for ever: the list does not grow.
  for (int page = 0; page < 10000; ++page) forget(add(("page" + std::to_string(page)).c_str()));
  EXPECT_EQ(nodes(), before);
  forget(a);
  forget(c);
  EXPECT_TRUE(pendingTempFiles().empty());
}

// The change left open makes stopPendingChanges call its pause callback the full 3 times; the
// child exits with 0 only if that happened and a new change was refused.
TEST(PendingFiles, NoChangeBeginsOnceAHandlerHasStoppedThem) {
  // In a process of its own: stopping is for good.
  EXPECT_EXIT(
      {
        PendingEntry entry = add("held.tmp");
        ASSERT_TRUE(beginPendingChange());  // a change under way on another thread
        int pauses = 0;
        stopPendingChanges([&] { ++pauses; }, 3);
        bool refused = !beginPendingChange();
        endPendingChange();
        forgetPendingFile(entry);
        std::exit(refused && pauses == 3 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
