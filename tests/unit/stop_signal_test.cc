/*
 * Raises real signals at a process to test stop requests: the first is recorded, a second ends the
 * process, and an ignored one stays ignored. Handlers and the recorded request are process-wide,
 * so the tests that catch signals in the test process release them again.
 */
#include "platform/stop_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pending_files.h"
#include "platform/process.h"

TEST(StopSignals, TheFirstSignalOnlyAsksForAStop) {
  catchStopSignals();
  EXPECT_FALSE(stopRequested());
  raise(SIGTERM);
  EXPECT_TRUE(stopRequested());
  releaseStopSignals();
  EXPECT_FALSE(stopRequested());
}

// A second signal ends the run as one did before: its temporary files removed, and ended by the
// signal, as its caller sees.
TEST(StopSignals, ASecondSignalEndsTheProcessWithoutItsTemporaryFiles) {
  std::string folder = (std::filesystem::temp_directory_path() / "velmora-stop-XXXXXX").string();
  ASSERT_NE(mkdtemp(&folder[0]), nullptr);
  std::string temporary = folder + "/.page.html~velmora.tmp";
  std::ofstream(temporary) << "half a page";
  // Runs in a child process, because the second SIGINT must kill it. Exit code 3 means the first
  // signal left no request or the file was already gone, 4 that the second was survived.
  EXPECT_EXIT(
      {
        prepareProcess();
        catchStopSignals();
        registerPendingFile(PendingKind::TempFile, temporary.c_str());
        raise(SIGINT);
        if (!stopRequested() || access(temporary.c_str(), F_OK) != 0) _exit(3);
        raise(SIGINT);
        _exit(4);
      },
      testing::KilledBySignal(SIGINT), "");
  EXPECT_NE(access(temporary.c_str(), F_OK), 0);
  std::filesystem::remove_all(folder);
}

TEST(StopSignals, ASignalTheProcessIgnoresStaysIgnored) {
  struct sigaction ignore, before;
  sigemptyset(&ignore.sa_mask);
  ignore.sa_flags = 0;
  ignore.sa_handler = SIG_IGN;
  // The ignoring has to be in place before catchStopSignals runs; the old action is kept for the
  // end.
  sigaction(SIGHUP, &ignore, &before);
  catchStopSignals();
  raise(SIGHUP);
  EXPECT_FALSE(stopRequested());
  releaseStopSignals();
  sigaction(SIGHUP, &before, nullptr);
}
