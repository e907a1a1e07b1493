// What every fuzz target shares: running one input as one page inside the process, on a page
// context of its own whose messages are kept and whose page goes nowhere, with fixture files
// in a private temporary folder.
#ifndef VELMORA_TESTS_FUZZ_FUZZ_HARNESS_H_
#define VELMORA_TESTS_FUZZ_FUZZ_HARNESS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "page/make_page.h"

/// Gives the page an output that keeps nothing, so that the renderers have a page to write to.
void openNullOutput(Page& page);

/// Runs `body` on a new page context; an error that ends the page returns here.
void runOneInput(const std::function<void(Page& page)>& body);

/// The folder that holds the fixture files, made on first use; no trailing slash.
const std::string& fixtureFolder();

/// Writes `size` bytes to `name` in the fixture folder; returns its full path.
std::string writeFixture(const std::string& name, const char* data, size_t size);

/// Splits `data` at every `separator` byte, at most `maxParts` parts (the last keeps the rest).
std::vector<std::string> splitInput(const uint8_t* data, size_t size, char separator,
                                    size_t maxParts);

#endif  // VELMORA_TESTS_FUZZ_FUZZ_HARNESS_H_
