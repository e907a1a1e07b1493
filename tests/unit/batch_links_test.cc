// The link check of whole batches over the file system held in memory: pages checked from the
// bytes they were made of, a broken link that many pages share placed once, and what the check
// kept telling the warnings of pages that did not change, until a page or what it links to does.
#include "check/batch_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/command_line.h"
#include "support/memory_file_system.h"

namespace {

// More pages than are checked on one thread.
const int kPages = 80;

std::string pageName(int p) { return "p" + std::to_string(p) + ".html"; }

struct BatchLinksTest : testing::Test {
  MemoryFileSystem fs;
  std::string errors;
  LinksChecked checked;

  // Runs `velmora ARGS -b BATCH -j 4`, checking the links as a batch run does.
  int run(const std::vector<std::string>& args, const std::string& batch = "site.batch") {
    RunOptions options;
    Settings common;
    std::vector<std::string> line{"velmora"};
    line.insert(line.end(), args.begin(), args.end());
    line.insert(line.end(), {"-b", batch, "-j", "4"});
    scanCommandLine(line, &options, &common);
    testing::internal::CaptureStderr();
    checked = LinksChecked();
    int status = runCheckedBatch(options, common, fs, &checked);
    errors = testing::internal::GetCapturedStderr();
    fs.tick();
    return status;
  }

  // What the run said of links: every line after the last page's.
  std::string warnings() const {
    std::string::size_type at = errors.find("Warning: broken link");
    return at == std::string::npos ? std::string() : errors.substr(at);
  }

  // How often the pages were read, all together.
  int pageReads() const {
    int reads = 0;
    for (int p = 0; p < kPages; ++p) reads += fs.reads(pageName(p));
    return reads;
  }

  // kPages pages of one template whose header links to a page the batch does not make; each
  // page links to the next, with a fragment, and page 5 to a file that is not there.
  void site() {
    fs.addFile("page.tpl",
               "<html><body>\n<header><a href=\"home.html\">Home</a></header>\n"
               "@[Content:main]\n</body></html>\n");
    std::string batch;
    for (int p = 0; p < kPages; ++p) {
      std::string next = pageName((p + 1) % kPages);
      fs.addFile("pages/" + pageName(p),
                 "<body>\n<h2 id=\"top" + std::to_string(p) + "\">" + std::to_string(p) +
                     "</h2>\n" + "<a href=\"" + next + "#top" + std::to_string((p + 1) % kPages) +
                     "\">next</a>" + (p == 5 ? " <img src=\"gone.png\">" : "") + "\n");
      batch += "-o " + pageName(p) + " -c main=pages/" + pageName(p) + "\n";
    }
    fs.addFile("site.batch", batch);
    fs.tick();
  }
};

const char kHomeWarning[] =
    "Warning: broken link home.html in 80 pages (p0.html, p1.html, p2.html, ...): no such file\n"
    "  at page.tpl:2:18\n"
    "    <header><a href=\"home.html\">Home</a></header>\n"
    "                     ^\n";

const char kImageWarning[] =
    "Warning: broken link gone.png in page p5.html: no such file\n"
    "  at pages/p5.html:3:43\n"
    "    <a href=\"p6.html#top6\">next</a> <img src=\"gone.png\">\n"
    "                                              ^\n"
    "  from page.tpl:3:1\n";

}  // namespace

TEST_F(BatchLinksTest, PagesAreCheckedAsMadeThenFromWhatTheCheckKeptUntilTheyOrTheirLinksChange) {
  site();
  EXPECT_EQ(run({"-i", "page.tpl"}), 0) << errors;
  std::string told = std::string(kHomeWarning) + kImageWarning +
                     "81 broken links (161 links in 80 pages, 0 external, not fetched)\n";
  EXPECT_EQ(warnings(), told);
  // Checked from the bytes they were made of, and placed while their sources were at hand.
  EXPECT_EQ(pageReads(), 0);

  // Nothing changed: nothing is read, and the warnings are told again.
  EXPECT_EQ(run({"-i", "page.tpl"}), 0) << errors;
  EXPECT_EQ(warnings(), told);
  EXPECT_EQ(pageReads(), 0);

  // What the check kept of a page that cannot be told (a number of a broken link its block
  // does not hold): that page is read again (and the page its fragment names, for its ids), and
  // its warnings are the same.
  {
    std::string kept = fs.find(".velmora-links")->bytes;
    std::string::size_type line = 0;
    while (line < kept.size() && !(kept.compare(line, 2, "P ") == 0 &&
                                   kept.compare(kept.find('\n', line) - 8, 8, "\tp5.html") == 0)) {
      line = kept.find('\n', line) + 1;
    }
    ASSERT_LT(line, kept.size());
    std::string::size_type faults = kept.find('\t', line) + 1;
    kept.replace(faults, kept.find('\t', faults) - faults, "999");
    fs.addFile(".velmora-links", kept);
    fs.tick();
  }
  EXPECT_EQ(run({"-i", "page.tpl"}), 0) << errors;
  EXPECT_EQ(warnings(), told);
  EXPECT_EQ(fs.reads("p5.html"), 1);
  EXPECT_EQ(fs.reads("p6.html"), 1);
  EXPECT_EQ(pageReads(), 2);
  EXPECT_EQ(run({"-i", "page.tpl"}), 0) << errors;
  EXPECT_EQ(pageReads(), 2);

  // A page made again is checked as made, and the page whose link names it with a fragment is
  // read (once: its links are placed while it is read); so is the page that the new page's
  // link names with a fragment, for its ids.
  fs.addFile("pages/p9.html",
             "<body>\n<h2 id=\"top9\">9</h2>\n<a href=\"p10.html#top10\">next</a>\n");
  fs.tick();
  EXPECT_EQ(run({"-i", "page.tpl"}), 0) << errors;
  EXPECT_EQ(warnings(), told);
  EXPECT_EQ(fs.reads("p8.html"), 1);
  EXPECT_EQ(fs.reads("p10.html"), 1);
  EXPECT_EQ(pageReads(), 4);

  // That page's id is gone: the link is broken, placed from the page read once more (the
  // fragments are looked up once every page is read).
  fs.addFile("pages/p9.html",
             "<body>\n<h2 id=\"nine\">9</h2>\n<a href=\"p10.html#top10\">next</a>\n");
  fs.tick();
  EXPECT_EQ(run({"-i", "page.tpl"}), 0) << errors;
  EXPECT_NE(warnings().find("Warning: broken link p9.html#top9 in page p8.html: no element with "
                            "id 'top9'\n  at pages/p8.html:3:10\n"),
            std::string::npos)
      << warnings();
  EXPECT_EQ(fs.reads("p8.html"), 3);
  EXPECT_EQ(pageReads(), 7);
  // The next run tells it from what the check kept.
  std::string nowTold = warnings();
  EXPECT_EQ(run({"-i", "page.tpl"}), 0) << errors;
  EXPECT_EQ(warnings(), nowTold);
  EXPECT_EQ(pageReads(), 7);

  // A file comes to the folder: every page that linked to it is read again, and is fine.
  int before = pageReads();
  fs.addFile("home.html", "<p>home</p>");
  fs.tick();
  EXPECT_EQ(run({"-i", "page.tpl"}), 0) << errors;
  EXPECT_EQ(warnings().find("home.html"), std::string::npos) << warnings();
  EXPECT_NE(warnings().find(kImageWarning), std::string::npos) << warnings();
  EXPECT_EQ(pageReads(), before + kPages + 1);  // p8.html twice, to place its link
}

TEST_F(BatchLinksTest, APageNoLongerMadeIsBrokenForThePagesThatLinkToIt) {
  // b.html goes from the batch and from the folder: a.html, made again (its template changed)
  // or not, links to nothing then.
  for (bool remade : {true, false}) {
    fs.addFile("page.tpl", "<a href=\"b.html\">b</a>");
    fs.addFile("site.batch", "-o a.html\n-o b.html\n");
    fs.tick();
    ASSERT_EQ(run({"-i", "page.tpl"}), 0) << errors;
    ASSERT_EQ(warnings(), "") << remade;
    fs.addFile("site.batch", "-o a.html\n");
    fs.remove("b.html");
    if (remade) fs.addFile("page.tpl", "<a  href=\"b.html\">b</a>");
    fs.tick();
    EXPECT_EQ(run({"-i", "page.tpl"}), 0) << errors;
    EXPECT_NE(warnings().find("Warning: broken link b.html in page a.html: no such file\n"),
              std::string::npos)
        << remade << "\n"
        << errors;
    fs.remove("a.html");
    fs.remove(".velmora-state");
    fs.remove(".velmora-links");
  }
}

TEST_F(BatchLinksTest, BatchesThatShareAFolderKeepEachOthersPagesAndHintsFollowTheBatch) {
  fs.addFile("page.tpl", "<a href=\"abuot.html\">about</a> <a href=\"@[Tag:to]\">to</a>");
  fs.addFile("one.batch", "-o one.html -t to=two.html#x\n");
  fs.addFile("two.batch", "-o two.html -t to=one.html\n");
  fs.tick();
  ASSERT_EQ(run({"-i", "page.tpl"}, "one.batch"), 0) << errors;
  EXPECT_NE(warnings().find("broken link two.html#x in page one.html: no such file"),
            std::string::npos)
      << warnings();
  ASSERT_EQ(run({"-i", "page.tpl"}, "two.batch"), 0) << errors;
  std::string two = warnings();
  // two.html is there now: one.html is read again.
  ASSERT_EQ(run({"-i", "page.tpl"}, "one.batch"), 0) << errors;
  std::string one = warnings();
  EXPECT_NE(one.find("broken link two.html#x in page one.html: no element with id 'x'"),
            std::string::npos)
      << one;
  EXPECT_EQ(fs.reads("one.html"), 2);  // and again to place its broken fragment
  EXPECT_EQ(fs.reads("two.html"), 1);  // for its ids
  // Each batch's pages are told from what the check kept, whichever ran last.
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(run({"-i", "page.tpl"}, "two.batch"), 0) << errors;
    EXPECT_EQ(warnings(), two);
    EXPECT_EQ(run({"-i", "page.tpl"}, "one.batch"), 0) << errors;
    EXPECT_EQ(warnings(), one);
  }
  EXPECT_EQ(fs.reads("one.html"), 2);
  EXPECT_EQ(fs.reads("two.html"), 1);
  // A page the batch comes to make is the hint for a page that did not change.
  EXPECT_EQ(one.find("did you mean"), std::string::npos) << one;
  fs.addFile("one.batch", "-o one.html -t to=two.html#x\n-o about.html -t to=one.html\n");
  fs.tick();
  ASSERT_EQ(run({"-i", "page.tpl"}, "one.batch"), 0) << errors;
  EXPECT_NE(warnings().find("Warning: broken link abuot.html in 2 pages (one.html, about.html): "
                            "no such file\n"
                            "  at page.tpl:1:10\n"
                            "    <a href=\"abuot.html\">about</a> <a href=\"@[Tag:to]\">to</a>\n"
                            "             ^\n"
                            "  hint: did you mean about.html?\n"),
            std::string::npos)
      << warnings();
  EXPECT_EQ(fs.reads("one.html"), 2);
}
