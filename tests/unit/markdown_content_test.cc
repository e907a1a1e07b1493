#include "template/markdown_content.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

FileText textOf(const std::string& text) {
  auto data = std::make_shared<FileData>();
  data->heap.reset(new char[text.size() + 1]);
  memcpy(data->heap.get(), text.data(), text.size());
  data->heap[text.size()] = '\0';
  data->text = data->heap.get();
  data->size = text.size();
  data->path = "post.md";
  return data;
}

// The offsets in the .md text of a list of pointers into it.
std::vector<size_t> offsets(const MarkdownContent& content, const std::vector<const char*>& at) {
  std::vector<size_t> result;
  for (const char* p : at) result.push_back(static_cast<size_t>(p - content.source->text));
  return result;
}

}  // namespace

// The tags are read as the renderer reads them: a ']' ends one wherever it is, a '%' begins
// its comment, and one that no ']' closes is two bytes long, so that the tags after it are
// still found. Only the Include and DefTag tags that are no code count.
TEST(MarkdownContent, FindsTheTagsAsTheRendererReadsThem) {
  std::string text =
      "@[DefTag:a:1]\n@[Include:x.inc%a comment]\n\n`@[Include:code.inc]` @[DefTag:b:\n2]\n\n"
      "@[Include:y.inc]\n\n```\n@[DefTag:c:3] @[ never closed\n";
  MarkdownRendering rendering = renderMarkdownContent(textOf(text), "post.md");
  ASSERT_TRUE(rendering.content) << rendering.error.message;
  const MarkdownContent& content = *rendering.content;
  EXPECT_EQ(offsets(content, content.includeTags),
            (std::vector<size_t>{text.find("@[Include:x"), text.find("@[Include:y")}));
  EXPECT_EQ(offsets(content, content.defTags), (std::vector<size_t>{0, text.find("@[DefTag:b")}));
  std::string html = content.html.text;
  EXPECT_EQ(content.html.size, html.size());
  EXPECT_NE(html.find("<pre><code>&#64;[DefTag:c:3] &#64;[ never closed\n</code></pre>\n"),
            std::string::npos)
      << html;
  // Every tag's copy in the HTML leads back to the tag in the .md text.
  for (const char* tag : {"@[Include:x.inc%a comment]", "@[DefTag:b:\n2]", "@[Include:y.inc]"}) {
    size_t at = html.find(tag);
    ASSERT_NE(at, std::string::npos) << tag << " in " << html;
    EXPECT_EQ(markdownSourceAt(content, content.html.text + at),
              content.source->text + text.find(tag));
    EXPECT_EQ(markdownSourceAt(content, content.html.text + at + 3),
              content.source->text + text.find(tag) + 3);
  }
  EXPECT_EQ(markdownSourceAt(content, content.html.text + html.find("<p>")), nullptr);
  EXPECT_EQ(content.invalidUtf8, nullptr);
  EXPECT_EQ(content.nul, nullptr);
}

// Lines of section tags and of tags that write blocks leave the paragraphs around them.
TEST(MarkdownContent, TagsOnLinesOfTheirOwnStandAsBlocks) {
  std::string text = "one\n@[Include:x.inc]\ntwo\n@[If:a]\nthree @[Include:x.inc] four\n@[End]\n";
  MarkdownRendering rendering = renderMarkdownContent(textOf(text), "post.md");
  ASSERT_TRUE(rendering.content);
  EXPECT_EQ(std::string(rendering.content->html.text),
            "<p>one</p>\n@[Include:x.inc]\n<p>two</p>\n@[If:a]\n"
            "<p>three @[Include:x.inc] four</p>\n@[End]\n");
}

// What cannot be rendered: a wide encoding, by name, and front matter that is not read, at its
// line with what is read. Bytes the HTML shows as U+FFFD: the first of them.
TEST(MarkdownContent, NamesWhatItCannotReadAndWhatItReplaces) {
  MarkdownRendering wide = renderMarkdownContent(textOf(std::string("\xfe\xff\0#", 4)), "w.md");
  EXPECT_FALSE(wide.content);
  EXPECT_EQ(wide.error.message,
            "content-file w.md is in UTF-16, big-endian, which velmora does not read");
  MarkdownRendering front = renderMarkdownContent(textOf("---\na: 1\n  b: 2\n---\n"), "post.md");
  EXPECT_FALSE(front.content);
  EXPECT_EQ(front.error.where, "  at post.md:3:1\n      b: 2\n    ^\n");
  EXPECT_NE(front.error.why.find("velmora reads front matter of"), std::string::npos);

  // The first byte that is not UTF-8 in the body, and the first NUL byte, where the text ends:
  // a tag past it is not read.
  struct Case {
    std::string text;
    size_t invalid;  // npos for none
    size_t nul;      // npos for none
  } cases[] = {
      {"all UTF-8: \xc3\xa9\n", std::string::npos, std::string::npos},
      {std::string("bad \xff then \0 @[Include:x]\n", 27), 4, 11},
      {std::string("nul \0 then \xff\n", 13), std::string::npos, 4},
      {"---\nt: \xff\n---\nfine\n", std::string::npos, std::string::npos},
  };
  for (const Case& c : cases) {
    MarkdownRendering rendering = renderMarkdownContent(textOf(c.text), "post.md");
    ASSERT_TRUE(rendering.content) << c.text;
    const MarkdownContent& content = *rendering.content;
    const char* text = content.source->text;
    EXPECT_EQ(content.invalidUtf8, c.invalid == std::string::npos ? nullptr : text + c.invalid)
        << c.text;
    EXPECT_EQ(content.nul, c.nul == std::string::npos ? nullptr : text + c.nul) << c.text;
    EXPECT_TRUE(content.includeTags.empty()) << c.text;
  }
}
