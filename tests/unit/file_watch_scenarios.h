// The file watcher against the real file system, as scenarios that the unit tests run here and
// a small program (tests/windows/file_watch_check.cc) runs on Windows, or under Wine.
#ifndef VELMORA_TESTS_FILE_WATCH_SCENARIOS_H_
#define VELMORA_TESTS_FILE_WATCH_SCENARIOS_H_

#include <string>
#include <vector>

#include "platform/file_watch.h"

/// What a scenario ends with: "" when it passed, "skip: <reason>", or what went wrong.
using ScenarioRun = std::string (*)(const WatchOptions& options);

struct WatchScenario {
  const char* name;
  ScenarioRun run;
  bool nativeOnly;  ///< about the system's own watcher, so not for forced polling
};

const std::vector<WatchScenario>& fileWatchScenarios();

/// The options of the system's watcher and of forced polling, as the scenarios are run with.
WatchOptions nativeWatchOptions();
WatchOptions pollingWatchOptions();

#endif  // VELMORA_TESTS_FILE_WATCH_SCENARIOS_H_
