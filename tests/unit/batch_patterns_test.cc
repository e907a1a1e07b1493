#include "batch/batch_patterns.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Folders by path ("" is the working folder; the search names them with their last
// separator), each with its entries.
FolderLister listerOf(const std::map<std::string, std::vector<FolderEntry>>& folders) {
  // Captures the map by copy, since a caller may pass a temporary that is gone by the time the
  // lister is called.
  return [folders](const std::string& path, std::vector<FolderEntry>* entries, std::string*) {
    std::string key = path;
    while (!key.empty() && key.back() == '/') key.pop_back();
    auto found = folders.find(key);
    // Missing is not a failure: the line then ends in a warning that nothing matched, where Failed
    // puts an error on it.
    if (found == folders.end()) return ListOutcome::Missing;
    *entries = found->second;
    return ListOutcome::Listed;
  };
}

BatchLine lineOf(size_t number, std::vector<std::string> args) {
  return filledInLine(number, std::move(args));
}

std::string messagesText(const Messages& messages) {
  std::string text;
  for (const MessageChunk& chunk : messages.chunks) text += chunk.text;
  return text;
}

}  // namespace

TEST(InputPlaces, AreTheValuesOfIAndAAndTheFileOfC) {
  std::vector<InputPlace> places =
      inputPlaces({"-o", "-i", "-c", "main=x", "-t", "-a", "-i", "t.tpl", "-c", "nolabel", "-a"});
  // "-o" takes "-i" as its value, "-t" takes "-a": neither is an input.
  ASSERT_EQ(places.size(), 2u);
  // The file begins at byte 5, after `main=`. `nolabel` has no `=` and the last `-a` has no value,
  // so neither gives a place.
  EXPECT_EQ(places[0].arg, 3u);
  EXPECT_EQ(places[0].offset, 5u);
  EXPECT_EQ(places[1].arg, 7u);
  EXPECT_EQ(places[1].offset, 0u);
}

// Flags (options without a value) before the pattern, an odd number of them or an even one,
// take no argument with them: the file of the -c after them is still the line's input.
TEST(InputPlaces, SkipOverFlagsOfAnyNumber) {
  struct Case {
    std::vector<std::string> args;
    size_t arg;  // of the -c's value
  } cases[] = {
      {{"-wt", "-c", "main=pages/*.html", "-o", "*.html"}, 2},
      {{"-wt", "-wl", "-c", "main=pages/*.html", "-o", "*.html"}, 3},
      {{"-v", "-wt", "-wl", "-c", "main=pages/*.html", "-o", "*.html"}, 4},
      {{"-o", "*.html", "-wm", "-c", "main=pages/*.html"}, 4},
  };
  for (const Case& c : cases) {
    std::vector<InputPlace> places = inputPlaces(c.args);
    ASSERT_EQ(places.size(), 1u) << c.args[0];
    EXPECT_EQ(places[0].arg, c.arg);
    EXPECT_EQ(places[0].offset, 5u);
  }
  Messages messages;
  messages.direct = false;
  FolderLister list = listerOf({{"pages", {{"a.html", FileKind::Regular, false}}}});
  std::vector<BatchLine> lines =
      expandPatternLines({lineOf(1, {"-wt", "-c", "main=pages/*.html", "-o", "*.html"})}, "b", list,
                         messages, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lineArguments(lines[0]),
            std::vector<std::string>({"-wt", "-c", "main=pages/a.html", "-o", "a.html"}));
}

TEST(ExpandPatternLines, MakesAPagePerFileInOrderAndRecordsTheFoldersSearched) {
  FolderLister list = listerOf({
      {"pages", {{"b.html", FileKind::Regular, false}, {"en", FileKind::Directory, false}}},
      {"pages/en", {{"a.html", FileKind::Regular, false}}},
  });
  Messages messages;
  messages.direct = false;
  std::vector<PatternSearch> searches;
  std::vector<BatchLine> lines = expandPatternLines(
      {lineOf(1, {"-o", "plain.html"}), lineOf(2, {"-c", "main=pages/**.html", "-o", "**.html"}),
       lineOf(3, {"-c", "main=none/*.html", "-o", "*.html"})},
      "site.batch", list, messages, &searches);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lineArguments(lines[0]), std::vector<std::string>({"-o", "plain.html"}));
  EXPECT_EQ(lineArguments(lines[1]),
            std::vector<std::string>({"-c", "main=pages/b.html", "-o", "b.html"}));
  EXPECT_EQ(lineArguments(lines[2]),
            std::vector<std::string>({"-c", "main=pages/en/a.html", "-o", "en/a.html"}));
  EXPECT_EQ(lines[1].number, 2u);
  EXPECT_EQ(lines[2].number, 2u);
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[0].line, 2u);
  EXPECT_EQ(searches[0].pattern, "pages/**.html");
  EXPECT_EQ(searches[0].folders, std::vector<std::string>({"pages", "pages/en"}));
  // A missing folder is searched too: a file added there adds a page.
  EXPECT_EQ(searches[1].folders, std::vector<std::string>({"none"}));
  EXPECT_EQ(messagesText(messages),
            "Warning: pattern none/*.html matches no file\n  batch line site.batch:3\n");
}

TEST(ExpandPatternLines, AFolderThatCannotBeListedFailsItsLine) {
  FolderLister list = [](const std::string&, std::vector<FolderEntry>*, std::string* reason) {
    *reason = "Permission denied";
    return ListOutcome::Failed;
  };
  Messages messages;
  std::vector<BatchLine> lines = expandPatternLines({lineOf(4, {"-a", "assets/**", "-o", "**"})},
                                                    "b", list, messages, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].error().find("assets"), std::string::npos) << lines[0].error();
  EXPECT_NE(lines[0].error().find("Permission denied"), std::string::npos) << lines[0].error();
}

// What a pattern takes but is no page is passed over with a warning that names it and the line,
// and the line's other pages are made.
TEST(ExpandPatternLines, WarnsAboutWhatAPatternPassesOver) {
  FolderLister list = listerOf({
      {"pages",
       {{"a.html", FileKind::Regular, false},
        {"fifo.html", FileKind::Other, false},
        {"b\\c.html", FileKind::Regular, false},
        {"shared", FileKind::Directory, true}}},
      {"pages/shared", {{"s.html", FileKind::Regular, false}}},
  });
  Messages messages;
  messages.direct = false;
  std::vector<PatternSearch> searches;
  std::vector<BatchLine> lines =
      expandPatternLines({lineOf(2, {"-c", "main=pages/**.html", "-o", "**.html"}),
                          lineOf(3, {"-c", "main=pages/*/*.html", "-o", "*-*.html"})},
                         "site.batch", list, messages, &searches);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lineArguments(lines[0])[1], "main=pages/a.html");
  EXPECT_EQ(lineArguments(lines[1])[1], "main=pages/shared/s.html");  // a '*' goes into the link
  EXPECT_EQ(messagesText(messages),
            "Warning: pattern pages/**.html skips pages/b\\c.html: velmora reads a backslash as "
            "a separator, so no path names a file or folder whose name holds one\n"
            "  batch line site.batch:2\n"
            "Warning: pattern pages/**.html skips pages/fifo.html: it is no regular file (a "
            "FIFO, a socket, a device or a link that leads nowhere), which a page would wait "
            "on\n"
            "  batch line site.batch:2\n"
            "Warning: pattern pages/**.html does not go into pages/shared: a '**' goes into no "
            "link to a folder\n"
            "  hint: a pattern that begins with pages/shared/ searches it\n"
            "  batch line site.batch:2\n"
            "Warning: pattern pages/*/*.html skips pages/b\\c.html: velmora reads a backslash "
            "as a separator, so no path names a file or folder whose name holds one\n"
            "  batch line site.batch:3\n");
  // The folders searched are those listed: none through the name with a backslash.
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[0].folders, std::vector<std::string>({"pages"}));
}
