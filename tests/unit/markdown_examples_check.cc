// The CommonMark library's example files run through the Markdown module where the unit tests
// do not run: velmora.exe's Windows build, under Wine. Usage:
//   velmora_markdown_check SPEC_TXT EXTENSIONS_TXT
// Prints each example that differs and is not known to, and a last line that counts them; the
// exit status is 1 when one differs or a file cannot be read.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "markdown_examples.h"

namespace {

// Runs one file's examples; the number that differ unexpectedly, or 1 for a file not read.
size_t checkFile(const std::string& path, size_t* passed, size_t* known) {
  std::string text = readExampleFile(path);
  std::vector<MarkdownExample> examples = readMarkdownExamples(text);
  if (examples.size() < 20) {
    std::printf("FAIL %s: no examples read\n", path.c_str());
    return 1;
  }
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  std::vector<size_t> expected = knownDifferences(name);
  std::vector<const MarkdownExample*> failed = failedExamples(examples);
  size_t unexpected = 0;
  for (const MarkdownExample* example : failed) {
    if (std::find(expected.begin(), expected.end(), example->number) != expected.end()) {
      ++*known;
      continue;
    }
    ++unexpected;
    std::printf("FAIL %s example %zu (line %zu, %s)\n%sexpected:\n%sgot:\n%s\n", name.c_str(),
                example->number, example->line, example->section.c_str(), example->markdown.c_str(),
                example->html.c_str(), renderExample(*example).c_str());
  }
  *passed += examples.size() - failed.size();
  return unexpected;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velmora_markdown_check EXAMPLE_FILE...\n");
    return 2;
  }
  size_t passed = 0, known = 0, failed = 0;
  for (int i = 1; i < argc; ++i) failed += checkFile(argv[i], &passed, &known);
  std::printf("markdown examples: %zu passed, %zu failed (and %zu known to differ)\n", passed,
              failed, known);
  return failed == 0 ? 0 : 1;
}
