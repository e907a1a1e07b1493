#include "template/page_sources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/memory_file_system.h"

namespace {

// The walk over the files of a folder "site" in a file system held in memory.
class PageSourcesTest : public testing::Test {
 protected:
  PageSourcesTest() : cache_(fs_) { files_.cache = &cache_; }

  // Writes `text` to `name` in the folder; returns its path.
  std::string file(const std::string& name, const std::string& text) {
    fs_.addFile(path(name), text);
    return path(name);
  }
  static std::string path(const std::string& name) { return "site/" + name; }
  // The path of an included file, made from its name as the walk makes it.
  static std::string included(const std::string& name) { return "site\\" + name; }

  // Starts the walk for the template `name` with the content files `contents`.
  void start(const std::string& name, const ContentFileMap& contents = {},
             const std::string& menu = "", const std::string& menuTemplate = "") {
    SourceRequest request;
    request.inputPath = path(name);
    request.inputDir = "site";
    request.contentFiles = contents;
    request.menuPath = menu;
    request.menuTemplatePath = menuTemplate;
    startPageSources(request, &sources_);
  }

  // The names of the files listed, in order, without their folder.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (const SourceFile& source : sources_.files) {
      names.push_back(source.path.substr(source.path.find_last_of("/\\") + 1));
    }
    return names;
  }

  MemoryFileSystem fs_;
  FileCache cache_;
  FileReader files_;
  PageSources sources_;
};

TEST_F(PageSourcesTest, ListsEveryFileOnceInTheOrderTheCheckComparesThem) {
  file("page.tpl", "@[Include:head.inc]@[Include:main.html]@[Include:head.inc]");
  file("head.inc", "@[Include:meta.inc]");
  file("meta.inc", "meta");
  file("main.html", "<body>@[Include:box.inc]</body>");
  file("side.html", "<body>@[Include:box.inc]@[Include:main.html]x</body>");
  file("box.inc", "box");
  file("menu.txt", "Home//page.html");
  // "Main" sorts before the template, "main" and "side" after it; main.html is named twice.
  start("page.tpl",
        {{"Main", path("main.html")}, {"main", path("main.html")}, {"side", path("side.html")}},
        path("menu.txt"), path("menu.txt"));
  completeSources(files_, sources_);
  ASSERT_FALSE(sources_.failed) << sources_.failure.message;
  EXPECT_EQ(listed(), (std::vector<std::string>{"menu.txt", "main.html", "page.tpl", "side.html",
                                                "head.inc", "meta.inc", "box.inc"}));
  EXPECT_EQ(sources_.files[0].role, SourceRole::MenuFile);
  EXPECT_EQ(sources_.files[2].role, SourceRole::Template);
  EXPECT_EQ(sources_.files[4].role, SourceRole::Include);
  EXPECT_EQ(sources_.files[5].namedIn, 4u);  // meta.inc, named in head.inc
  // Meta-tags are collected by label, the template among them, duplicates and all.
  ASSERT_EQ(sources_.contents.size(), 4u);
  EXPECT_EQ(sources_.contents[0].label, "Main");
  EXPECT_TRUE(sources_.contents[1].isTemplate);
  EXPECT_EQ(sources_.contents[2].label, "main");
  ASSERT_TRUE(contentPath(sources_, "side"));
  EXPECT_EQ(*contentPath(sources_, "side"), path("side.html"));
  EXPECT_FALSE(contentPath(sources_, ""));
  EXPECT_TRUE(madeFrom(sources_, sources_.files[6].status.identity));
}

// A file met again (included twice, included and named on the command line, missing twice) is
// listed once, and the walk goes on past it to the files named after it.
TEST_F(PageSourcesTest, GoesOnPastAFileMetAgain) {
  struct Case {
    const char* name;
    const char* page;  // the text of page.tpl
    std::vector<std::string> listed;
  } cases[] = {
      {"included twice",
       "@[Include:a.inc]@[Include:a.inc]@[Include:last.inc]",
       {"page.tpl", "main.html", "a.inc", "last.inc"}},
      {"included twice, the second time in a section",
       "@[Include:a.inc]@[If:x]@[Include:a.inc]@[End]@[Include:last.inc]",
       {"page.tpl", "main.html", "a.inc", "last.inc"}},
      {"a content file included",
       "@[Include:main.html]@[Include:last.inc]",
       {"page.tpl", "main.html", "a.inc", "last.inc"}},
      {"met again inside an include",
       "@[Include:b.inc]@[Include:last.inc]",
       {"page.tpl", "main.html", "b.inc", "a.inc", "last.inc"}},
      {"missing twice",
       "@[Include:gone.inc]@[Include:gone.inc]@[Include:last.inc]",
       {"page.tpl", "main.html", "gone.inc", "last.inc", "a.inc"}},
  };
  for (const Case& c : cases) {
    file("page.tpl", c.page);
    file("main.html", "<body>@[Include:a.inc]</body>");
    file("a.inc", "a");
    file("b.inc", "@[Include:a.inc]@[Include:main.html]");
    file("last.inc", "last");
    FileCache cache(fs_);
    files_.cache = &cache;
    start("page.tpl", {{"main", path("main.html")}});
    completeSources(files_, sources_);
    EXPECT_FALSE(sources_.failed) << c.name << ": " << sources_.failure.message;
    EXPECT_EQ(listed(), c.listed) << c.name;
    sources_ = PageSources();
  }
}

TEST_F(PageSourcesTest, ReadsNothingPastTheFileItListedLast) {
  file("page.tpl", "@[Include:a.inc]@[Include:b.inc]");
  file("a.inc", "@[Include:deep.inc]");
  file("b.inc", "b");
  file("deep.inc", "deep");
  start("page.tpl");
  size_t first = nextSource(files_, sources_);
  ASSERT_NE(first, kNoFile);
  EXPECT_EQ(sources_.files[first].role, SourceRole::Template);
  EXPECT_EQ(fs_.reads(path("page.tpl")), 0);  // listed by its name, not read yet
  size_t a = nextSource(files_, sources_);
  ASSERT_NE(a, kNoFile);
  EXPECT_EQ(fs_.reads(path("page.tpl")), 1);
  // Its includes are looked for only when more is asked for: a check that stops at it reads
  // nothing more.
  EXPECT_EQ(fs_.reads(path("a.inc")), 0);
  EXPECT_EQ(fs_.stats(path("deep.inc")), 0);
  EXPECT_EQ(listed(), (std::vector<std::string>{"page.tpl", "a.inc"}));
  EXPECT_EQ(sources_.files[nextSource(files_, sources_)].path, included("deep.inc"));
  EXPECT_EQ(sources_.files[nextSource(files_, sources_)].path, included("b.inc"));
  EXPECT_EQ(nextSource(files_, sources_), kNoFile);
  EXPECT_TRUE(sources_.complete);
  EXPECT_FALSE(sources_.failed);
}

TEST_F(PageSourcesTest, FailsAfterTheFilesListedBeforeTheFault) {
  struct Case {
    const char* name;
    const char* part;  // the text of part.inc
    std::vector<std::string> listed;
    const char* message;
  } cases[] = {
      {"empty name",
       "x@[Include:]",
       {"page.tpl", "part.inc"},
       "missing file name for INCLUDE-tag in input HTML template"},
      {"cycle", "@[Include:part.inc]", {"page.tpl", "part.inc"}, "recursive inclusion of file "},
      {"cycle back to the template",
       "@[Include:page.tpl]",
       {"page.tpl", "part.inc"},
       "recursive inclusion of file "},
      {"missing nested file", "@[Include:gone.inc]", {"page.tpl", "part.inc", "gone.inc"}, ""},
  };
  for (const Case& c : cases) {
    file("page.tpl", "<p>@[If:x]@[Include:part.inc]@[End]</p>");
    file("part.inc", c.part);
    // A cache of the case's own, which has not read the files of the case before.
    FileCache cache(fs_);
    files_.cache = &cache;
    start("page.tpl");
    completeSources(files_, sources_);
    EXPECT_EQ(listed(), c.listed) << c.name;
    EXPECT_EQ(sources_.failed, *c.message != '\0') << c.name;
    EXPECT_EQ(sources_.failure.message.substr(0, strlen(c.message)), c.message) << c.name;
    if (sources_.failed) {
      // Where: the tag in part.inc, reached from page.tpl.
      EXPECT_NE(sources_.failure.where.find("  at " + path("part.inc") + ":1:"), std::string::npos)
          << c.name << ": " << sources_.failure.where;
      EXPECT_NE(sources_.failure.where.find("  from " + path("page.tpl") + ":1:11\n"),
                std::string::npos)
          << c.name << ": " << sources_.failure.where;
    }
    sources_ = PageSources();
  }
}

TEST_F(PageSourcesTest, SaysWhereAFileWasNamedAndWhatLedThere) {
  file("page.tpl", "\n  @[Include:a.inc]");
  file("a.inc", "a @[Include:b.inc]");
  start("page.tpl");
  completeSources(files_, sources_);
  ASSERT_EQ(listed(), (std::vector<std::string>{"page.tpl", "a.inc", "b.inc"}));
  const SourceFile& missing = sources_.files[2];
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(sourceWhere(sources_, missing.namedIn, missing.tag, false),
            "  at " + path("a.inc") + ":1:3\n  from " + path("page.tpl") + ":2:3\n");
}

// A file listed for the command line and then named by an include is listed once, and known to
// be included: a missing one is then a missing included file, whichever came first.
TEST_F(PageSourcesTest, KnowsAFileNamedOnTheCommandLineThatAnIncludeNamesToo) {
  for (const char* label : {"Main", "main"}) {  // before the template, and after it
    for (bool exists : {false, true}) {
      file("page.tpl", "\n@[If:x]@[Include:c.html]@[End]@[Include:other.inc]");
      file("other.inc", "other");
      if (exists) file("c.html", "<body>c</body>");
      FileCache cache(fs_);
      files_.cache = &cache;
      start("page.tpl", {{label, path("c.html")}});
      completeSources(files_, sources_);
      std::string name = std::string(label) + (exists ? ", there" : ", missing");
      ASSERT_EQ(listed(),
                (std::vector<std::string>{label[0] == 'M' ? "c.html" : "page.tpl",
                                          label[0] == 'M' ? "page.tpl" : "c.html", "other.inc"}))
          << name;
      const SourceFile& both = sources_.files[label[0] == 'M' ? 0 : 1];
      EXPECT_EQ(both.role, SourceRole::Content) << name;
      EXPECT_EQ(both.exists, exists) << name;
      EXPECT_TRUE(both.included) << name;
      EXPECT_TRUE(sources_.files[2].included) << name;
      EXPECT_FALSE(sources_.files[label[0] == 'M' ? 1 : 0].included) << name;
      ASSERT_NE(both.namedIn, kNoFile) << name;
      EXPECT_EQ(sourceWhere(sources_, both.namedIn, both.tag, false),
                "  at " + path("page.tpl") + ":2:8\n")
          << name;
      sources_ = PageSources();
      fs_.remove(path("c.html"));
    }
  }
}

TEST_F(PageSourcesTest, GivesRenderingTheTextTheWalkRead) {
  file("page.tpl", "@[Include:part.inc]");
  file("part.inc", "part");
  start("page.tpl");
  completeSources(files_, sources_);
  // Changed and forgotten by the cache: the page still sees what the walk read.
  file("part.inc", "changed");
  clearFileCache(cache_);
  EXPECT_EQ(fs_.reads(path("part.inc")), 1);
  PageError error;
  FileText text = sourceText(files_, sources_, included("part.inc"), &error);
  ASSERT_TRUE(text);
  EXPECT_STREQ(text->text, "part");
  // A file the walk never met is read through the cache; one that can not be read says why.
  EXPECT_FALSE(sourceText(files_, sources_, path("gone.inc"), &error));
  EXPECT_EQ(error.message, "stat failed: " + path("gone.inc"));
}

}  // namespace

// A Markdown content file's includes are those its text keeps as tags: one in code is text and
// names no file. It is rendered once for the page, whoever asks for it, and only when it holds
// an include at all; a file that cannot be rendered lists no includes and is reported where it
// is read.
TEST_F(PageSourcesTest, FollowsOnlyTheIncludesThatAMarkdownFileKeeps) {
  file("page.tpl", "@[Content:main]@[Content:html]");
  file("post.md",
       "Text @[Include:a.inc]\n\n`@[Include:span.inc]`\n\n    @[Include:block.inc]\n\n"
       "```\n@[Include:fence.inc]\n```\n\n@[Include:b.inc]\n");
  file("plain.md", "No tags here.\n");
  file("bad.md", "---\ntitle: [unclosed\n---\n@[Include:a.inc]\n");
  file("page.html", "<body>`@[Include:c.inc]`</body>");
  for (const char* name : {"a.inc", "b.inc", "c.inc", "span.inc", "block.inc", "fence.inc"}) {
    file(name, name);
  }
  start("page.tpl", {{"html", path("page.html")},
                     {"main", path("post.md")},
                     {"plain", path("plain.md")},
                     {"wrong", path("bad.md")}});
  completeSources(files_, sources_);
  ASSERT_FALSE(sources_.failed) << sources_.failure.message;
  // An HTML body is no Markdown: its code span holds an include like any other text.
  EXPECT_EQ(listed(), (std::vector<std::string>{"page.tpl", "page.html", "post.md", "plain.md",
                                                "bad.md", "c.inc", "a.inc", "b.inc"}));
  // post.md was rendered for the walk and is kept for the page; plain.md holds no include.
  ASSERT_EQ(sources_.markdown.size(), 2u);
  PageError error;
  std::shared_ptr<const MarkdownContent> post =
      markdownSource(files_, sources_, path("post.md"), &error);
  ASSERT_TRUE(post);
  EXPECT_EQ(post, markdownSource(files_, sources_, path("post.md"), &error));
  EXPECT_EQ(post->includeTags.size(), 2u);
  EXPECT_FALSE(markdownSource(files_, sources_, path("bad.md"), &error));
  EXPECT_EQ(error.message,
            "front matter list whose ']' is not on its line: a value continued on the next line "
            "is not read");
  EXPECT_NE(error.where.find("at site/bad.md:2:1"), std::string::npos) << error.where;
}
