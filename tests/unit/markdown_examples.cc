#include "markdown_examples.h"

#include <fstream>
#include <sstream>

#include "markdown/markdown.h"

namespace {

// The example files show a TAB as the arrow U+2192.
std::string withTabs(const std::string& text) {
  std::string out;
  const std::string arrow = "\xE2\x86\x92";
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, arrow.size(), arrow) == 0) {
      out.push_back('\t');
      i += arrow.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::string trimmed(const std::string& line) {
  size_t begin = line.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = line.find_last_not_of(" \t\r");
  return line.substr(begin, end - begin + 1);
}

}  // namespace

std::vector<MarkdownExample> readMarkdownExamples(const std::string& text) {
  const std::string fence(32, '`');
  std::vector<MarkdownExample> examples;
  std::istringstream in(text);
  std::string line, section;
  enum { Prose, Markdown, Html } state = Prose;
  MarkdownExample example;
  bool disabled = false;
  size_t number = 0, lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::string bare = trimmed(line);
    if (bare.compare(0, fence.size() + 8, fence + " example") == 0) {
      state = Markdown;
      example = MarkdownExample();
      example.line = lineNumber;
      example.section = section;
      disabled = bare.find("disabled", fence.size()) != std::string::npos;
    } else if (state != Prose && bare == fence) {
      state = Prose;
      example.number = ++number;
      example.markdown = withTabs(example.markdown);
      example.html = withTabs(example.html);
      if (!disabled) examples.push_back(example);
    } else if (state == Markdown && bare == ".") {
      state = Html;
    } else if (state == Markdown) {
      example.markdown += line + "\n";
    } else if (state == Html) {
      example.html += line + "\n";
    } else if (!line.empty() && line[0] == '#') {
      size_t hashes = line.find_first_not_of('#');
      if (hashes != std::string::npos && line[hashes] == ' ')
        section = trimmed(line.substr(hashes));
    }
  }
  return examples;
}

std::string renderExample(const MarkdownExample& example) {
  MarkdownOptions options;
  options.headingIds = false;
  return renderMarkdown(example.markdown, {}, options).html;
}

std::vector<const MarkdownExample*> failedExamples(const std::vector<MarkdownExample>& examples) {
  std::vector<const MarkdownExample*> failed;
  for (const MarkdownExample& example : examples) {
    // An example whose output the library's runner does not compare.
    if (example.html == "<IGNORE>\n") continue;
    if (renderExample(example) != example.html) failed.push_back(&example);
  }
  return failed;
}

std::vector<size_t> knownDifferences(const std::string& name) {
  if (name == "spec.txt") {
    return {
        // A text whose first line is "---" begins with front matter here ("+++", an error).
        14, 66, 68,
        // "\@\[" shows "@[", which is written "&#64;[" (the same for a reader) so that the
        // renderer takes it for no tag.
        308,
        // Text such as "<foo.bar.baz>" or "<made up>" around a web address or an e-mail address,
        // which the autolink extension (on here, off in these examples) makes a link.
        610, 614, 616, 619, 620,
        // The extension that filters raw HTML tags such as <title> and <xmp>: raw HTML passes.
        653};
  }
  if (name == "extensions.txt") return {22};  // the filter of raw HTML tags again
  return {};
}

std::string readExampleFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
