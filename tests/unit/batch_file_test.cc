/*
 * Pins down how batch text becomes pages: parseBatchText keeps the lines that hold arguments, with
 * their numbers, and splitBatchLine or lineArguments gives the arguments of one. An open quote
 * fails its own line and leaves the next one usable. The last test holds a parse by worker threads
 * against one without them.
 */
#include "batch/batch_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/parallel_lines.h"

TEST(SplitBatchLine, SplitsAtBlanksAndTabsAndKeepsQuotedParts) {
  // Quotes only suspend the splitting, so a quoted part joins whatever touches it: four quotes in
  // a row are two empty parts of one empty argument.
  struct Case {
    std::string line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"-o a.html -c main=a.html", {"-o", "a.html", "-c", "main=a.html"}},
      {"\t-o\ta.html  ", {"-o", "a.html"}},
      {"-o \"my page.html\"", {"-o", "my page.html"}},
      {"-c main=\"my page.html\"x", {"-c", "main=my page.htmlx"}},
      {"-o \"\" -v", {"-o", "", "-v"}},
      {"\"\"\"\"", {""}},
      {"-o site\\page.html -s x\\y", {"-o", "site\\page.html", "-s", "x\\y"}},
      {"-o 'single quotes' x", {"-o", "'single", "quotes'", "x"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    std::string error;
    EXPECT_TRUE(splitBatchLine(c.line, &args, &error)) << c.line;
    EXPECT_EQ(args, c.args) << c.line;
  }
}

TEST(SplitBatchLine, RefusesAnOpenQuoteAndANulByte) {
  std::vector<std::string> args;
  std::string error;
  EXPECT_FALSE(splitBatchLine("-o \"open", &args, &error));
  EXPECT_EQ(error, "a '\"' that is not closed");
  // A backslash escapes nothing: the quote after it opens a part that never closes.
  EXPECT_FALSE(splitBatchLine("-s x\\\"y", &args, &error));
  // The length is passed because a string made from the literal alone would end at the NUL,
  // leaving "-o a", which splits without error.
  EXPECT_FALSE(splitBatchLine(std::string("-o a\0b", 6), &args, &error));
  EXPECT_EQ(error, "a NUL byte in the line");
}

TEST(ParseBatchText, TakesTheLinesThatArePagesWithTheirNumbers) {
  const std::string text =
      "# comment\n\n-o a.html\r\n\r\n \t \n  # indented\n#-o b.html\n-o \"c\nlast";
  std::vector<BatchLine> pages = parseBatchText(text);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].number, 3u);
  EXPECT_EQ(lineArguments(pages[0]), std::vector<std::string>({"-o", "a.html"}));
  EXPECT_EQ(pages[1].number, 8u);
  EXPECT_TRUE(pages[1].failed());  // the quote is not closed on its own line
  EXPECT_EQ(pages[2].number, 9u);
  EXPECT_EQ(lineArguments(pages[2]), std::vector<std::string>({"last"}));
}

TEST(SplitBatchLine, SaysWhereAStarWasWrittenInQuotes) {
  std::vector<std::string> args;
  std::string error;
  std::vector<std::pair<size_t, size_t>> quotedStars;
  ASSERT_TRUE(
      splitBatchLine("-c main=pages/\"*\"**.html -o \"my *.html\" *", &args, &error, &quotedStars));
  EXPECT_EQ(args, std::vector<std::string>({"-c", "main=pages/***.html", "-o", "my *.html", "*"}));
  // Each pair is an argument's index and the star's offset once the quotes are gone: "main=" and
  // "pages/" take 5 + 6 characters, hence 11. Bare stars are left out.
  EXPECT_EQ(quotedStars, (std::vector<std::pair<size_t, size_t>>{{1, 11}, {3, 3}}));
  const std::string text = "-o \"*\"\n-o *\n";
  std::vector<BatchLine> pages = parseBatchText(text);
  ASSERT_EQ(pages.size(), 2u);
  // The vector still holds the two pairs from above, so this also shows that a call replaces them.
  lineArguments(pages[0], &quotedStars);
  EXPECT_EQ(quotedStars, (std::vector<std::pair<size_t, size_t>>{{1, 0}}));
  lineArguments(pages[1], &quotedStars);
  EXPECT_TRUE(quotedStars.empty());
}

// A long batch file is split by threads: into the same pages, in the same order, as by one.
TEST(ParseBatchText, SplitsALongFileFromThreadsAsFromOne) {
  std::string text;
  for (int i = 0; i < 5000; ++i) {
    switch (i % 5) {
      case 0:
        text += "# comment " + std::to_string(i) + "\n";
        break;
      case 1:
        text += "-o p" + std::to_string(i) + ".html -c main=\"my *" + std::to_string(i) + "\"\r\n";
        break;
      case 2:
        text += "\t-o q" + std::to_string(i) + ".html   -t a=b\n";
        break;
      case 3:
        text += "-o \"open" + std::to_string(i) + "\n";
        break;
      default:
        text += " \t \n";
        break;
    }
  }
  LineWorkers workers;
  std::string err;
  ASSERT_EQ(workers.hire(6, &err), 6u) << err;
  std::vector<BatchLine> alone = parseBatchText(text);
  std::vector<BatchLine> split = parseBatchText(text, &workers);
  // Three lines in five are pages, the one with the open quote included: 5000 / 5 * 3 = 3000.
  ASSERT_EQ(alone.size(), 3000u);
  ASSERT_EQ(split.size(), alone.size());
  for (size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(split[i].number, alone[i].number);
    EXPECT_EQ(split[i].text, alone[i].text);
    EXPECT_EQ(lineArguments(split[i]), lineArguments(alone[i]));
    EXPECT_EQ(split[i].error(), alone[i].error());
  }
}
