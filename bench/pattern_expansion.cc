// What finding a site's pages by pattern costs, beside listing them line by line: makes 10,000
// empty content files in a fresh temporary folder (100 folders of 100, under pages/), expands
// the batch line "-c main=pages/**.html -o **.html -d deps/**.d" into its pages through the real
// folder listing, and parses a batch text of the same 10,000 lines written out, which is what a
// site listed line by line reads instead. Prints the best time of each of 20 rounds.
//   cmake --build build --target velmora_pattern_bench && build/velmora_pattern_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "paths/page_patterns.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main() {
  std::mt19937_64 random(std::random_device{}());
  fs::path root;
  for (int attempt = 0; attempt < 100 && root.empty(); ++attempt) {
    fs::path candidate =
        fs::temp_directory_path() / ("velmora-pattern-bench-" + std::to_string(random()));
    if (fs::create_directory(candidate)) root = candidate;
  }
  if (root.empty()) return 1;
  for (int folder = 0; folder < 100; ++folder) {
    fs::path dir = root / "pages" / "en" / ("s" + std::to_string(folder));
    fs::create_directories(dir);
    for (int page = 0; page < 100; ++page)
      std::ofstream(dir / ("p" + std::to_string(page) + ".html"));
  }
  std::string base = root.string() + "/";
  LineArguments line{{"-c", "main=" + base + "pages/**.html", "-o", "**.html", "-d", "deps/**.d"},
                     {}};
  double expansion = 1e9, parsing = 1e9;
  size_t pages = 0;
  for (int round = 0; round < 20; ++round) {
    auto start = std::chrono::steady_clock::now();
    std::vector<FoundPage> found;
    std::string error, reason;
    if (!expandPatternLine(line, {{1, 5}}, {1, 5}, listFolder, &found, &error, &reason)) {
      std::printf("%s: %s\n", error.c_str(), reason.c_str());
      return 1;
    }
    expansion = std::min(expansion, millisSince(start));
    pages = found.size();
    std::string text;
    for (const FoundPage& page : found) {
      for (const std::string& arg : page.args) text += arg + " ";
      text += "\n";
    }
    start = std::chrono::steady_clock::now();
    std::vector<BatchLine> lines = parseBatchText(text);
    parsing = std::min(parsing, millisSince(start));
  }
  fs::remove_all(root);
  std::printf(
      "%zu pages: one pattern line expanded in %.2f ms; the same %zu lines parsed in %.2f ms\n",
      pages, expansion, pages, parsing);
  return pages == 10000 ? 0 : 1;
}
