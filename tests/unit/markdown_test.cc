#include "markdown/markdown.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The tags of a text as the template layer finds them: "@[" up to the first ']' (or just the
// "@[" when none follows), section tags by their names.
std::vector<MarkdownTag> tagsOf(const std::string& text) {
  std::vector<MarkdownTag> tags;
  for (size_t at = text.find("@["); at != std::string::npos; at = text.find("@[", at)) {
    size_t close = text.find(']', at + 2);
    MarkdownTag tag;
    tag.begin = at;
    tag.end = close == std::string::npos ? at + 2 : close + 1;
    std::string name = text.substr(at + 2, text.find_first_of(":]", at + 2) - at - 2);
    tag.section = name == "If" || name == "Else" || name == "End" || name == "DefTag";
    tags.push_back(tag);
    at = tag.end;
  }
  return tags;
}

// Renders `text` with its tags, and checks that every copy of a tag stands where the result
// says: as written, or as code text that begins "&#64;".
MarkdownHtml render(const std::string& text, const MarkdownOptions& options = {}) {
  std::vector<MarkdownTag> tags = tagsOf(text);
  MarkdownHtml result = renderMarkdown(text, tags, options);
  size_t last = 0;
  for (const MarkdownTagCopy& copy : result.copies) {
    EXPECT_GE(copy.offset, last) << text;
    last = copy.offset;
    const MarkdownTag& tag = tags[copy.tag];
    std::string source = text.substr(tag.begin, tag.end - tag.begin);
    if (copy.code) {
      EXPECT_EQ(result.html.compare(copy.offset, 5, "&#64;"), 0) << text;
    } else {
      EXPECT_EQ(result.html.substr(copy.offset, source.size()), source) << text;
      EXPECT_EQ(markdownSourceOffset(result, tags, copy.offset), tag.begin) << text;
    }
  }
  return result;
}

std::string htmlOf(const std::string& text) { return render(text).html; }

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Case {
  const char* markdown;
  const char* html;
};

}  // namespace

TEST(Markdown, RendersTheCommonHostedFlavour) {
  Case cases[] = {
      {"Some *emphasis*, **strong** and ~~struck~~ text.\n",
       "<p>Some <em>emphasis</em>, <strong>strong</strong> and <del>struck</del> text.</p>\n"},
      {"```python extra words\nprint(1)\n```\n",
       "<pre><code class=\"language-python\">print(1)\n</code></pre>\n"},
      {"- [ ] to do\n- [x] done\n",
       "<ul>\n<li><input type=\"checkbox\" disabled=\"\" /> to do</li>\n"
       "<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>\n</ul>\n"},
      {"| a | b |\n|---|--:|\n| 1 | 2 |\n",
       "<table>\n<thead>\n<tr>\n<th>a</th>\n<th align=\"right\">b</th>\n</tr>\n</thead>\n"
       "<tbody>\n<tr>\n<td>1</td>\n<td align=\"right\">2</td>\n</tr>\n</tbody>\n</table>\n"},
      {"See www.example.com.\n",
       "<p>See <a href=\"http://www.example.com\">www.example.com</a>.</p>\n"},
      // Raw HTML passes, scripts too: the author's own pages.
      {"<div class=\"box\">\n<script>go()</script>\n</div>\n",
       "<div class=\"box\">\n<script>go()</script>\n</div>\n"},
      {"Text<span>inline</span>\n", "<p>Text<span>inline</span></p>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(htmlOf(c.markdown), c.html) << c.markdown;

  std::string footnote = htmlOf("Text[^n].\n\n[^n]: The note.\n");
  EXPECT_NE(footnote.find("<sup class=\"footnote-ref\"><a href=\"#fn-n\" id=\"fnref-n\""),
            std::string::npos)
      << footnote;
  EXPECT_NE(footnote.find("<section class=\"footnotes\" data-footnotes>\n<ol>\n<li id=\"fn-n\">\n"
                          "<p>The note. <a href=\"#fnref-n\""),
            std::string::npos)
      << footnote;
}

TEST(Markdown, TagsStandAsWrittenInTextAndHtml) {
  Case cases[] = {
      {"Hello @[Tag:name]!\n", "<p>Hello @[Tag:name]!</p>\n"},
      {"*@[Tag:x]* and **a@[Tag:y]b**\n",
       "<p><em>@[Tag:x]</em> and <strong>a@[Tag:y]b</strong></p>\n"},
      // Markdown's marks inside a tag are the tag's, not Markdown's.
      {"@[Tag:*not emphasis*] @[Tag:a`b] @[Tag:<b>]\n",
       "<p>@[Tag:*not emphasis*] @[Tag:a`b] @[Tag:<b>]</p>\n"},
      {"[a](@[Tag:root]x.html)\n", "<p><a href=\"@[Tag:root]x.html\">a</a></p>\n"},
      {"[@[Tag:text]](/u \"@[Tag:title]\")\n",
       "<p><a href=\"/u\" title=\"@[Tag:title]\">@[Tag:text]</a></p>\n"},
      {"![@[Tag:alt]](@[SiteURL]/i.png)\n",
       "<p><img src=\"@[SiteURL]/i.png\" alt=\"@[Tag:alt]\" /></p>\n"},
      {"<https://example.com/@[Tag:path]>\n",
       "<p><a href=\"https://example.com/@[Tag:path]\">https://example.com/@[Tag:path]</a></p>\n"},
      {"<a href=\"@[RelativeURL]\" title='@[Tag:t]'>x</a>\n",
       "<p><a href=\"@[RelativeURL]\" title='@[Tag:t]'>x</a></p>\n"},
      {"<div class=\"@[Tag:class]\">\n@[Include:box.html]\n</div>\n",
       "<div class=\"@[Tag:class]\">\n@[Include:box.html]\n</div>\n"},
      // A '|' in a tag does not split the cell.
      {"| a | b |\n|---|---|\n| @[Tag:x|y] | 2 |\n",
       "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
       "<td>@[Tag:x|y]</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>\n"},
      {"```@[Tag:language]\nx\n```\n",
       "<pre><code class=\"language-@[Tag:language]\">x\n</code></pre>\n"},
      // A tag that never closes is its "@[" alone; the renderer reports it.
      {"Open @[Tag:x and more\n", "<p>Open @[Tag:x and more</p>\n"},
      {"A tag with a line end @[Tag:a\nb] inside.\n",
       "<p>A tag with a line end @[Tag:a\nb] inside.</p>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(htmlOf(c.markdown), c.html) << c.markdown;

  std::string heading = htmlOf("## @[Tag:title] News\n");
  EXPECT_EQ(heading, "<h2 id=\"news\">@[Tag:title] News</h2>\n");
  std::string footnote = htmlOf("Text[^n]\n\n[^n]: By @[Tag:author].\n");
  EXPECT_NE(footnote.find("<p>By @[Tag:author]. <a href=\"#fnref-n\""), std::string::npos)
      << footnote;
}

TEST(Markdown, TagsInCodeAreText) {
  Case cases[] = {
      {"Write `@[Tag:x] <b> & \"q\"` here\n",
       "<p>Write <code>&#64;[Tag:x] &lt;b&gt; &amp; &quot;q&quot;</code> here</p>\n"},
      // A code span shows a line end as a blank, also one inside a tag.
      {"`@[Tag:a\nb]`\n", "<p><code>&#64;[Tag:a b]</code></p>\n"},
      {"```html\n<p>@[Tag:x]</p>\n@[If:y]\n```\n",
       "<pre><code "
       "class=\"language-html\">&lt;p&gt;&#64;[Tag:x]&lt;/p&gt;\n&#64;[If:y]\n</code></pre>\n"},
      {"    @[Include:x.html]\n", "<pre><code>&#64;[Include:x.html]\n</code></pre>\n"},
      {"~~~\nopen @[Tag:x\n~~~\n", "<pre><code>open &#64;[Tag:x\n</code></pre>\n"},
  };
  for (const Case& c : cases) {
    MarkdownHtml result = render(c.markdown);
    EXPECT_EQ(result.html, c.html) << c.markdown;
    for (const MarkdownTagCopy& copy : result.copies) EXPECT_TRUE(copy.code) << c.markdown;
    EXPECT_EQ(result.html.find("@["), std::string::npos) << c.markdown;
  }
}

TEST(Markdown, TagsInLinkReferenceDefinitionsGoWhereTheLinksAre) {
  std::string text =
      "[home]: @[SiteURL]/ \"@[Tag:t]\"\n[unused]: @[Tag:gone]\n\n[home] and [home]\n";
  std::vector<MarkdownTag> tags = tagsOf(text);
  MarkdownHtml result = render(text);
  EXPECT_EQ(result.html,
            "<p><a href=\"@[SiteURL]/\" title=\"@[Tag:t]\">home</a> and "
            "<a href=\"@[SiteURL]/\" title=\"@[Tag:t]\">home</a></p>\n");
  ASSERT_EQ(result.copies.size(), 4u);
  EXPECT_EQ(result.copies[0].tag, 0u);
  EXPECT_EQ(result.copies[2].tag, 0u);
  EXPECT_EQ(result.dropped, std::vector<size_t>{2});
  // Both copies lead back to the definition.
  EXPECT_EQ(markdownSourceOffset(result, tags, result.copies[2].offset + 3), tags[0].begin + 3);
  EXPECT_EQ(markdownSourceOffset(result, tags, 0), std::string::npos);
}

TEST(Markdown, LinesOfSectionTagsLeaveTheParagraphs) {
  Case cases[] = {
      {"@[If:x]\nText\n@[End]\n", "@[If:x]\n<p>Text</p>\n@[End]\n"},
      {"Before\n\n@[If:x]\n\nAfter\n", "<p>Before</p>\n@[If:x]\n<p>After</p>\n"},
      {"@[If:a]  @[DefTag:b:1]\nText\n", "@[If:a]  @[DefTag:b:1]\n<p>Text</p>\n"},
      // Between lines too, so that no paragraph opens in one section and closes in another.
      {"@[If:x]\nYes\n@[Else]\nNo\n@[End]\n", "@[If:x]\n<p>Yes</p>\n@[Else]\n<p>No</p>\n@[End]\n"},
      {"@[DefTag:x:1]\n# Title\n", "@[DefTag:x:1]\n<h1 id=\"title\">Title</h1>\n"},
      {"> @[If:x]\n> Quoted\n", "<blockquote>\n@[If:x]\n<p>Quoted</p>\n</blockquote>\n"},
      // A line that only continues a list item's or a quote's paragraph lazily, without their
      // marks, goes after the containers it does not belong to.
      {"@[If:x]\n- a\n- b\n@[End]\n", "@[If:x]\n<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n@[End]\n"},
      {"> quote\n@[End]\n", "<blockquote>\n<p>quote</p>\n</blockquote>\n@[End]\n"},
      {"> - item\n> @[End]\n", "<blockquote>\n<ul>\n<li>item</li>\n</ul>\n@[End]\n</blockquote>\n"},
      {"- a\n  - b\n  @[End]\n", "<ul>\n<li>a\n<ul>\n<li>b</li>\n</ul>\n@[End]\n</li>\n</ul>\n"},
      // Not past a list's next item, which would change the order.
      {"- a\n@[Else]\n- b\n", "<ul>\n<li>a\n@[Else]\n</li>\n<li>b</li>\n</ul>\n"},
      {"@[If:x]\nTitle\n@[End]\n=====\n", "@[If:x]\n<h1 id=\"title\">Title</h1>\n@[End]\n"},
      // A tag that writes text stays in its paragraph, and so do section tags beside text.
      {"@[Include:part.html]\n", "<p>@[Include:part.html]</p>\n"},
      {"@[If:x]Text@[End]\n", "<p>@[If:x]Text@[End]</p>\n"},
      {"@[If:x] text\nmore\n", "<p>@[If:x] text\nmore</p>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(htmlOf(c.markdown), c.html) << c.markdown;
}

// The library keeps the text of a paragraph's inlines in the paragraph: the lines moved out of
// it keep their text, also those whose text the module never looked at (after a code span, in
// emphasis, in a link, inline HTML), also in parts.
TEST(Markdown, LinesMovedOutOfAParagraphKeepTheirText) {
  Case cases[] = {
      {"@[End]\n`x`t\n", "@[End]\n<p><code>x</code>t</p>\n"},
      {"one\n@[Else]\n`a` *em `x` t* and [link](/u \"t\") <b>h</b> **s**\n@[End]\nlast\n",
       "<p>one</p>\n@[Else]\n<p><code>a</code> <em>em <code>x</code> t</em> and "
       "<a href=\"/u\" title=\"t\">link</a> <b>h</b> <strong>s</strong></p>\n@[End]\n"
       "<p>last</p>\n"},
  };
  MarkdownOptions parts;
  parts.partBytes = 4;
  for (const Case& c : cases) {
    EXPECT_EQ(htmlOf(c.markdown), c.html) << c.markdown;
    EXPECT_EQ(render(std::string(c.markdown) + "\n" + c.markdown, parts).html,
              render(std::string(c.markdown) + "\n" + c.markdown).html)
        << c.markdown;
  }
}

TEST(Markdown, AtBracketsThatAreNoTagsAreWrittenAsReferences) {
  Case cases[] = {
      {"Mail &#64;[home] or &commat;[x]\n", "<p>Mail &#64;[home] or &#64;[x]</p>\n"},
      {"Escaped \\@\\[x]\n", "<p>Escaped &#64;[x]</p>\n"},
      {"[a](x&#64;[y)\n", "<p><a href=\"x@%5By\">a</a></p>\n"},
      {"`&#64;[` stays\n", "<p><code>&amp;#64;[</code> stays</p>\n"},
  };
  for (const Case& c : cases) {
    MarkdownHtml result = render(c.markdown);
    EXPECT_EQ(result.html, c.html) << c.markdown;
    EXPECT_TRUE(result.copies.empty()) << c.markdown;
  }
}

TEST(Markdown, PlaceholdersCannotBeForged) {
  // Text that looks like the placeholders the module would choose first, written out and
  // through character references, stays text.
  std::string text = "vlmat0z vlmbt0z &#118;lmct0z v&#x6C;mdt0z\n@[Tag:x]\n";
  for (char c = 'a'; c <= 'y'; ++c) text += std::string("vlm") + c + "t0z ";
  EXPECT_EQ(htmlOf(text).find("@[Tag:x]"), htmlOf(text).rfind("@[Tag:x]"));
  EXPECT_EQ(count(htmlOf(text), "@["), 1u);
  EXPECT_NE(htmlOf(text).find("vlmat0z vlmbt0z vlmct0z vlmdt0z\n@[Tag:x]"), std::string::npos);
}

TEST(Markdown, EveryHeadingGetsAUniqueId) {
  std::string html = htmlOf(
      "# Intro\n\n## Intro\n\nSet *up* `code`\n---\n\n### @[Tag:only]\n\n"
      "#### [Link](u) <em>x</em> ![image](i.png)\n");
  EXPECT_EQ(html,
            "<h1 id=\"intro\">Intro</h1>\n<h2 id=\"intro-1\">Intro</h2>\n"
            "<h2 id=\"set-up-code\">Set <em>up</em> <code>code</code></h2>\n"
            "<h3 id=\"section\">@[Tag:only]</h3>\n"
            "<h4 id=\"link-x\"><a href=\"u\">Link</a> <em>x</em> <img src=\"i.png\" alt=\"image\" "
            "/></h4>\n");
  MarkdownOptions noIds;
  noIds.headingIds = false;
  EXPECT_EQ(render("# Intro\n", noIds).html, "<h1>Intro</h1>\n");
}

TEST(Markdown, FrontMatterIsNotTheBody) {
  std::string text = "---\ntitle: \"@[Tag:x]\"\n---\n# Hi @[Tag:y]\n";
  std::vector<MarkdownTag> tags = tagsOf(text);
  MarkdownHtml result = render(text);
  EXPECT_EQ(result.bodyStart, text.find("# Hi"));
  EXPECT_EQ(result.html, "<h1 id=\"hi\">Hi @[Tag:y]</h1>\n");
  ASSERT_EQ(result.copies.size(), 1u);
  EXPECT_EQ(result.copies[0].tag, 1u);
  EXPECT_TRUE(result.dropped.empty());

  MarkdownHtml broken = render("---\ntitle: [a,\n---\nBody\n");
  EXPECT_FALSE(broken.error.empty());
  EXPECT_EQ(broken.errorLine, 4u);
  EXPECT_TRUE(broken.html.empty());
}

TEST(Markdown, FindsTheFirstInvalidUtf8) {
  struct Utf8Case {
    std::string text;
    size_t invalid;
  } cases[] = {
      {"plain ascii, é, 日本, \xF0\x9F\x98\x80\n", std::string::npos},
      {"ab\xFF", 2},
      {"ok \xC3", 3},                 // cut short
      {"x\xC0\xAF", 1},               // overlong
      {"x\xED\xA0\x80", 1},           // a surrogate
      {"x\xF4\x90\x80\x80", 1},       // past U+10FFFF
      {"---\na: b\n---\nz\x80", 14},  // counted in the whole text
  };
  for (const Utf8Case& c : cases) {
    MarkdownHtml result = render(c.text);
    EXPECT_EQ(result.invalidUtf8, c.invalid) << c.text;
    if (c.invalid != std::string::npos) {
      EXPECT_NE(result.html.find("\xEF\xBF\xBD"), std::string::npos) << c.text;
    }
  }
}

TEST(Markdown, TellsMarkdownFilesByTheirNames) {
  for (const char* path : {"a.md", "dir\\B.MD", "x/y.Markdown", ".md"}) {
    EXPECT_TRUE(isMarkdownPath(path)) << path;
  }
  for (const char* path : {"a.html", "amd", "a.md.html", "a.mdown", "markdown"}) {
    EXPECT_FALSE(isMarkdownPath(path)) << path;
  }
}

TEST(Markdown, ThreadsRenderAtOnce) {
  std::string text =
      "# Title\n\n| a | b |\n|---|---|\n| @[Tag:x] | ~~y~~ |\n\nText[^1]\n\n[^1]: N\n";
  std::string alone = htmlOf(text);
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::string& out : results) {
    threads.emplace_back([&text, &out] {
      for (int i = 0; i < 50; ++i) out = renderMarkdown(text, tagsOf(text)).html;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& out : results) EXPECT_EQ(out, alone);
}

// Inputs that make a careless parser slow or deep stay of the size they should give. The
// bounds are on the output's shape, never on time: bench/ measures the time.
TEST(Markdown, PathologicalInputsKeepTheirShape) {
  const size_t n = 100000;
  std::string quotes;
  for (size_t i = 0; i < n; ++i) quotes += "> ";
  EXPECT_EQ(count(htmlOf(quotes + "a\n"), "<blockquote>"), n);

  std::string brackets(n, '[');
  EXPECT_EQ(htmlOf(brackets + "a\n"), "<p>" + brackets + "a</p>\n");

  std::string emphasis;
  for (size_t i = 0; i < n / 2; ++i) emphasis += "*a **a ";
  emphasis += "b";
  for (size_t i = 0; i < n / 2; ++i) emphasis += " a** a*";
  std::string html = htmlOf(emphasis + "\n");
  EXPECT_EQ(count(html, "<em>"), n / 2);
  EXPECT_EQ(count(html, "<strong>"), n / 2);

  std::string openers;
  for (size_t i = 0; i < n; ++i) openers += "_a ";
  EXPECT_EQ(count(htmlOf(openers), "<em>"), 0u);

  // Many tags, and many lines of section tags.
  std::string tags, sections;
  for (size_t i = 0; i < n; ++i) tags += "@[Tag:x] ";
  for (size_t i = 0; i < n / 2; ++i) sections += "@[If:x]\ntext\n";
  MarkdownHtml many = render(tags + "\n");
  EXPECT_EQ(many.copies.size(), n);
  EXPECT_EQ(count(render(sections).html, "<p>"), n / 2);

  std::string headings;
  for (size_t i = 0; i < n / 4; ++i) headings += "# Same\n";
  html = htmlOf(headings);
  EXPECT_NE(html.find("<h1 id=\"same-" + std::to_string(n / 4 - 1) + "\">"), std::string::npos);
}
