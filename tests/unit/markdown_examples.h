// The CommonMark library's own example files (spec.txt and extensions.txt of its source
// package): each example's Markdown and the HTML it must give, read as the library's runner
// reads them, and a run of them through the Markdown module. The unit tests and the Windows
// check (markdown_examples_check.cc) share it.
#ifndef VELMORA_TESTS_UNIT_MARKDOWN_EXAMPLES_H_
#define VELMORA_TESTS_UNIT_MARKDOWN_EXAMPLES_H_

#include <cstddef>
#include <string>
#include <vector>

/// One example of an example file.
struct MarkdownExample {
  size_t number = 0;  ///< counted from 1 in the file, as the library's runner counts them
  size_t line = 0;    ///< the line of its opening fence
  std::string section;
  std::string markdown;
  std::string html;
};

/// The examples of an example file's text, less those marked "disabled".
std::vector<MarkdownExample> readMarkdownExamples(const std::string& text);

/// The example's Markdown rendered by the module, with no tags and no heading ids.
std::string renderExample(const MarkdownExample& example);

/// The examples whose rendering differs from their HTML.
std::vector<const MarkdownExample*> failedExamples(const std::vector<MarkdownExample>& examples);

/// The numbers of the examples that are known to differ, and why, for a file named `name`
/// ("spec.txt", "extensions.txt"): front matter, "&#64;[" for a "@[" that is no tag, the
/// autolink extension always on, and raw HTML passing that one extension filters.
std::vector<size_t> knownDifferences(const std::string& name);

/// The file's text, or empty when it cannot be read.
std::string readExampleFile(const std::string& path);

#endif  // VELMORA_TESTS_UNIT_MARKDOWN_EXAMPLES_H_
