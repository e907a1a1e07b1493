// What every fuzz target shares: running one input as one run of velmora inside the process,
// with the process-wide state emptied before it, the page going nowhere, and fixture files in a
// private temporary folder.
#ifndef VELMORA_TESTS_FUZZ_FUZZ_HARNESS_H_
#define VELMORA_TESTS_FUZZ_FUZZ_HARNESS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// Empties the settings, the meta-tag and menu tables, the credit flag, the renderer's chain of
/// open files and any open page, as at the start of a process.
void resetRunState();

/// Opens outputFile on /dev/null, so that the renderers have a page to write to.
void openNullOutput();

/// Runs `body` as one run: resets the state first; a fatalError or usage ending returns here.
void runOneInput(const std::function<void()>& body);

/// The folder that holds the fixture files, made on first use; no trailing slash.
const std::string& fixtureFolder();

/// Writes `size` bytes to `name` in the fixture folder; returns its full path.
std::string writeFixture(const std::string& name, const char* data, size_t size);

/// Splits `data` at every `separator` byte, at most `maxParts` parts (the last keeps the rest).
std::vector<std::string> splitInput(const uint8_t* data, size_t size, char separator,
                                    size_t maxParts);

#endif  // VELMORA_TESTS_FUZZ_FUZZ_HARNESS_H_
