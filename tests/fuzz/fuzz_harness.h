// What every fuzz target shares: running one input as one page inside the process, on a page
// context of its own whose messages are kept and whose page goes nowhere, over a file system
// held in memory (tests/support) that holds the input's fixture files, so that no input touches
// the disk and no input sees what an earlier one left.
#ifndef VELMORA_TESTS_FUZZ_FUZZ_HARNESS_H_
#define VELMORA_TESTS_FUZZ_FUZZ_HARNESS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "page/make_page.h"
#include "support/memory_file_system.h"

/// Gives the page an output that keeps nothing, so that the renderers have a page to write to.
void openNullOutput(Page& page);

/// Runs `body` on a new page context over `files`; an error that ends the page returns here.
void runOneInput(FileSystem& files, const std::function<void(Page& page)>& body);

/// The path of `name` in the folder of the fake file system that holds the fixtures.
std::string fixturePath(const std::string& name);

/// Lays `bytes` out in `files` as the fixture `name`; returns its path.
std::string addFixture(MemoryFileSystem& files, const std::string& name, const std::string& bytes);

/// Lays out the page `name` as it was before the input, dated before every fixture added after
/// it (so that it is out of date); returns its path.
std::string addOlderPage(MemoryFileSystem& files, const std::string& name);

/// Makes the page that `args` describe over `files` and aborts unless it replaced the older page
/// at `pagePath` in one step (a new file in its place), or left it whole when it failed.
void makeInPlaceOfOlderPage(MemoryFileSystem& files, const std::vector<std::string>& args,
                            const std::string& pagePath);

/// Splits `data` at every `separator` byte, at most `maxParts` parts (the last keeps the rest).
std::vector<std::string> splitInput(const uint8_t* data, size_t size, char separator,
                                    size_t maxParts);

#endif  // VELMORA_TESTS_FUZZ_FUZZ_HARNESS_H_
