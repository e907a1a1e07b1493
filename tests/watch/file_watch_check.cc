// The file watcher's scenarios (tests/unit/file_watch_scenarios.cc) as a program of its own, for
// the builds that have no unit tests: the Windows build runs it under Wine. And, for benchmarks,
// a watcher that prints each change with the time it came in.
//   velmora_watch_check [--polling-only] [--only NAME] [--no-skips]
//                                                  runs the scenarios (or the one named); fails
//                                                  when one fails (or, with --no-skips, skips)
//   velmora_watch_check print [--polling] PATH...  prints "<ns> <path>" for each change, where
//                                                  <ns> is std::chrono::steady_clock's time
//                                                  (CLOCK_MONOTONIC on Linux), until INT or TERM;
//                                                  a PATH that is a folder is watched as one
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../unit/file_watch_scenarios.h"
#include "platform/file_watch.h"
#include "platform/process.h"
#include "platform/stop_signal.h"

namespace {

struct Selection {
  bool pollingOnly = false;
  std::string only;
  bool noSkips = false;
};

int runScenarios(const Selection& selection) {
  int failed = 0, passed = 0, skipped = 0;
  for (const WatchScenario& scenario : fileWatchScenarios()) {
    if (!selection.only.empty() && selection.only != scenario.name) continue;
    for (bool polling : {false, true}) {
      bool pollingOnly = selection.pollingOnly;
      if ((polling && scenario.nativeOnly) || (!polling && pollingOnly)) continue;
      std::string outcome = scenario.run(polling ? pollingWatchOptions() : nativeWatchOptions());
      const char* mode = polling ? "polling" : "native";
      if (outcome.empty()) {
        ++passed;
        printf("ok    %s (%s)\n", scenario.name, mode);
      } else if (outcome.compare(0, 6, "skip: ") == 0) {
        ++skipped;
        printf("skip  %s (%s): %s\n", scenario.name, mode, outcome.c_str() + 6);
      } else {
        ++failed;
        printf("FAIL  %s (%s): %s\n", scenario.name, mode, outcome.c_str());
      }
      fflush(stdout);
    }
  }
  printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
  return failed == 0 && passed > 0 && (skipped == 0 || !selection.noSkips) ? 0 : 1;
}

int printChanges(const std::vector<std::string>& arguments) {
  WatchOptions options;
  WatchList list;
  for (const std::string& argument : arguments) {
    if (argument == "--polling") {
      options.forcePolling = true;
    } else if (std::filesystem::is_directory(std::filesystem::u8path(argument))) {
      list.folders.push_back(argument);
    } else {
      list.files.push_back(argument);
    }
  }
  catchStopSignals();
  std::unique_ptr<FileWatcher> watcher = newFileWatcher(options);
  watcher->watch(list);
  fprintf(stderr, "watching %zu files and %zu folders (%s)\n", list.files.size(),
          list.folders.size(), watcher->method().c_str());
  for (;;) {
    WatchEvents events;
    watcher->wait(-1, &events);
    if (!events.notice.empty()) fprintf(stderr, "%s\n", events.notice.c_str());
    if (events.rescan) printf("%lld rescan\n", static_cast<long long>(events.seenNanos));
    for (const std::string& path : events.paths) {
      printf("%lld %s\n", static_cast<long long>(events.seenNanos), path.c_str());
    }
    fflush(stdout);
    if (events.stop) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments = commandLineArguments(argc, argv);
  prepareProcess();
  if (arguments.size() >= 2 && arguments[1] == "print") {
    return printChanges(std::vector<std::string>(arguments.begin() + 2, arguments.end()));
  }
  Selection selection;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--polling-only") {
      selection.pollingOnly = true;
    } else if (arguments[i] == "--no-skips") {
      selection.noSkips = true;
    } else if (arguments[i] == "--only" && i + 1 < arguments.size()) {
      selection.only = arguments[++i];
    } else {
      fprintf(stderr, "velmora_watch_check: unknown argument %s\n", arguments[i].c_str());
      return 2;
    }
  }
  return runScenarios(selection);
}
