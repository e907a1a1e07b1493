/*
 * Runs the scenarios of file_watch_scenarios.h as one parameterized gtest suite, with the system's
 * watcher and, where that applies, again with forced polling. A scenario's returned string decides
 * whether its test passes, skips or fails. A separate test forks a child that lowers its own
 * inotify limit, and learns from the child's exit code how the fallback to polling went.
 */
#include "platform/file_watch.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "file_watch_scenarios.h"
#include "platform/stop_signal.h"

namespace {

struct ScenarioParam {
  WatchScenario scenario;
  bool polling;
};

// Of the 17 scenarios, three are nativeOnly and run once, while the other 14 run twice: 31 tests.
std::vector<ScenarioParam> allScenarios() {
  std::vector<ScenarioParam> params;
  for (const WatchScenario& scenario : fileWatchScenarios()) {
    params.push_back({scenario, false});
    if (!scenario.nativeOnly) params.push_back({scenario, true});
  }
  return params;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScenarioParam.
void PrintTo(const ScenarioParam& param, std::ostream* out) {
  *out << param.scenario.name << (param.polling ? " (polling)" : " (native)");
}

class FileWatchScenario : public testing::TestWithParam<ScenarioParam> {};

}  // namespace

TEST_P(FileWatchScenario, Passes) {
  const ScenarioParam& param = GetParam();
  std::string outcome =
      param.scenario.run(param.polling ? pollingWatchOptions() : nativeWatchOptions());
  if (outcome.compare(0, 6, "skip: ") == 0) GTEST_SKIP() << outcome.substr(6);
  EXPECT_EQ(outcome, "");
}

INSTANTIATE_TEST_SUITE_P(RealFileSystem, FileWatchScenario, testing::ValuesIn(allScenarios()),
                         [](const testing::TestParamInfo<ScenarioParam>& param) {
                           // gtest takes only letters, digits and underscores here, and each name
                           // must be unique; the suffix keeps a scenario's two runs apart.
                           return std::string(param.param.scenario.name) +
                                  (param.param.polling ? "_Polling" : "_Native");
                         });

namespace {

// A fresh folder of the test's own; empty when none could be made.
std::string makeTempFolder() {
  std::string folder = (std::filesystem::temp_directory_path() / "velmora-watch-XXXXXX").string();
  return mkdtemp(&folder[0]) ? folder : std::string();
}

}  // namespace

// An exit status holds eight bits: EPERM (1) gives 151, and an errno of 100 or more is folded to
// plain 150 so that the sum cannot wrap into the codes below.
const int kCannotUnshare = 150;  // plus errno

// In a user namespace of its own, a process may lower its inotify limit: then the system's
// watches really run out, as they do past fs.inotify.max_user_watches.
TEST(FileWatch, FallsBackToPollingWhenTheSystemsWatchesRunOut) {
  std::string root = makeTempFolder();
  ASSERT_FALSE(root.empty());
  std::vector<std::string> pages;
  for (const char* name : {"one", "two", "three", "four"}) {
    std::filesystem::create_directory(root + "/" + name);
    pages.push_back(root + "/" + name + "/page.txt");
    std::ofstream(pages.back()) << "first";
  }
  // The namespace and the lowered limit stay with the child. It leaves by _exit, so the exit
  // handlers and buffered output inherited from the test process are not run or written twice.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWUSER) != 0) _exit(kCannotUnshare + (errno < 100 ? errno : 0));
    FILE* limit = fopen("/proc/sys/user/max_inotify_watches", "w");
    // Two watches cannot cover the four folders. The write is buffered, so a refusal by the kernel
    // may show only in fclose.
    if (!limit || fprintf(limit, "2\n") < 0 || fclose(limit) != 0) _exit(78);
    std::unique_ptr<FileWatcher> watcher = newFileWatcher(nativeWatchOptions());
    watcher->watch({pages, {}});
    WatchEvents events;
    if (!watcher->wait(0, &events) || !events.rescan) _exit(10);
    if (events.notice.find("fs.inotify.max_user_watches") == std::string::npos) _exit(11);
    if (watcher->method().find("polling") == std::string::npos) _exit(12);
    std::ofstream(pages[3], std::ios::app) << " and more";
    WatchEvents change;
    watcher->wait(15000, &change);
    if (change.paths != std::vector<std::string>{pages[3]}) _exit(13);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Removed before the assertions, which could otherwise return early and leave the folder behind.
  std::filesystem::remove_all(root);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) >= kCannotUnshare) {
    // A process with threads (a sanitizer's among them) cannot enter a user namespace.
    GTEST_SKIP() << "no user namespace can be made here: "
                 << strerror(WEXITSTATUS(status) - kCannotUnshare);
  }
  if (WEXITSTATUS(status) == 78) GTEST_SKIP() << "the inotify limit cannot be lowered here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no notice or rescan, 11: the notice names no limit, "
                                       "12: it does not poll, 13: the change was not seen";
}
