#include "markdown_examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "markdown/markdown.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The examples of one of the library's example files, from its source package in the build
// folder (tests/CMakeLists.txt fetches it).
std::vector<MarkdownExample> examplesOf(const std::string& name) {
  std::string text = readExampleFile(std::string(VELMORA_CMARK_EXAMPLES_DIR) + "/" + name);
  EXPECT_FALSE(text.empty()) << "no " << VELMORA_CMARK_EXAMPLES_DIR << "/" << name
                             << ": run bash scripts/lib/cmark_source.sh BUILD_DIR/cmark-gfm";
  return readMarkdownExamples(text);
}

// Every example gives its HTML but those known to differ, which do differ.
void checkExamples(const std::string& name, size_t atLeast) {
  std::vector<MarkdownExample> examples = examplesOf(name);
  ASSERT_GE(examples.size(), atLeast) << name;
  std::vector<size_t> known = knownDifferences(name);
  std::vector<size_t> failedNumbers;
  for (const MarkdownExample* example : failedExamples(examples)) {
    failedNumbers.push_back(example->number);
    if (std::find(known.begin(), known.end(), example->number) != known.end()) continue;
    ADD_FAILURE() << name << " example " << example->number << " (line " << example->line << ", "
                  << example->section << ")\n"
                  << example->markdown << "expected:\n"
                  << example->html << "got:\n"
                  << renderExample(*example);
  }
  for (size_t number : known) {
    EXPECT_NE(std::find(failedNumbers.begin(), failedNumbers.end(), number), failedNumbers.end())
        << name << " example " << number << " is listed as differing, and no longer does";
  }
}

}  // namespace

TEST(MarkdownExamples, TheCommonMarkExamplesGiveTheirHtml) { checkExamples("spec.txt", 600); }

TEST(MarkdownExamples, TheExtensionExamplesGiveTheirHtml) { checkExamples("extensions.txt", 25); }

// Heading ids change nothing but the opening tags of headings.
TEST(MarkdownExamples, HeadingIdsOnlyAddAnAttribute) {
  for (const char* name : {"spec.txt", "extensions.txt"}) {
    for (const MarkdownExample& example : examplesOf(name)) {
      std::string withIds = renderMarkdown(example.markdown, {}).html;
      std::string stripped;
      for (size_t i = 0; i < withIds.size();) {
        size_t id = withIds.find(" id=\"", i);
        bool heading = id != std::string::npos && id >= 3 && withIds.compare(id - 3, 2, "<h") == 0;
        if (!heading) {
          stripped.append(withIds, i, id == std::string::npos ? std::string::npos : id + 1 - i);
          if (id == std::string::npos) break;
          i = id + 1;
          continue;
        }
        stripped.append(withIds, i, id - i);
        i = withIds.find('"', id + 5) + 1;
      }
      EXPECT_EQ(stripped, renderExample(example)) << name << " example " << example.number;
    }
  }
}

// A text rendered in parts gives the HTML of the text rendered whole: each example, and all of
// them in one text (where references, ids and unclosed blocks reach across parts), in parts of
// a few sizes.
TEST(MarkdownExamples, PartsGiveTheHtmlOfTheWhole) {
  for (const char* name : {"spec.txt", "extensions.txt"}) {
    std::vector<MarkdownExample> examples = examplesOf(name);
    std::string all;
    MarkdownOptions whole, parts;
    whole.partBytes = 0;
    for (const MarkdownExample& example : examples) {
      all += example.markdown + "\n\n";
      parts.partBytes = 8;
      EXPECT_EQ(renderMarkdown(example.markdown, {}, parts).html,
                renderMarkdown(example.markdown, {}, whole).html)
          << name << " example " << example.number;
    }
    std::string expected = renderMarkdown(all, {}, whole).html;
    for (size_t size : {size_t{64}, size_t{700}, size_t{5000}}) {
      parts.partBytes = size;
      EXPECT_EQ(renderMarkdown(all, {}, parts).html, expected) << name << " in parts of " << size;
    }
  }
}

// Reference definitions anywhere in the text, also in containers and after the links, reach
// every part.
TEST(MarkdownExamples, ReferencesReachAcrossParts) {
  std::string text = "[one] and [two][] and [Three]\n\n";
  for (int i = 0; i < 50; ++i) text += "Paragraph " + std::to_string(i) + " [one].\n\n";
  text += "> [two]: /second \"Title\"\n\n- [three]:\n  /third\n\n[one]: /first\n";
  MarkdownOptions whole, parts;
  whole.partBytes = 0;
  parts.partBytes = 100;
  std::string expected = renderMarkdown(text, {}, whole).html;
  EXPECT_NE(expected.find("<a href=\"/third\">Three</a>"), std::string::npos) << expected;
  EXPECT_EQ(renderMarkdown(text, {}, parts).html, expected);
  // Footnotes are numbered and listed over the whole text, which is then rendered whole: also
  // one defined first, and one whose reference is in a line of many "[^".
  for (std::string notes : {std::string("[^1]: The note.\n\n"), std::string()}) {
    for (int i = 0; i < 50; ++i) notes += "Paragraph " + std::to_string(i) + "[^1] [^x [^y\n\n";
    if (notes.compare(0, 2, "[^") != 0) notes += "[^1]: The note.\n";
    std::string whole_html = renderMarkdown(notes, {}, whole).html;
    EXPECT_EQ(count(whole_html, "<li id=\"fn-1\">"), 1u);
    EXPECT_EQ(renderMarkdown(notes, {}, parts).html, whole_html);
  }
}
