/*
 * Checks how a command line and the lines of a batch file are scanned into options, and which
 * mistakes end the scan with a usage error. The tables pair arguments with the exact message
 * expected, an empty one meaning that the scan must succeed. A command line fills both a
 * RunOptions and a Settings, while a batch line adds to a Settings that already holds common
 * values.
 */
#include "page/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The usage error that scanning `args` (after the program's name) throws; empty for none.
std::string scanError(const std::vector<std::string>& args, RunOptions* run, Settings* settings) {
  std::vector<std::string> line{"velmora"};
  line.insert(line.end(), args.begin(), args.end());
  try {
    scanCommandLine(line, run, settings);
  } catch (const PageError& error) {
    EXPECT_TRUE(error.isUsage());
    return error.message;
  }
  return "";
}

TEST(ScanCommandLine, KeepsTheRunsOptionsApartFromThePages) {
  RunOptions run;
  Settings settings;
  // A label ends at the first '=', so "a=b=c" maps label a to the file "b=c".
  EXPECT_EQ(scanError({"-b", "site.batch", "-j", "3", "-i", "t", "-c", "a=b=c", "--version", "-v"},
                      &run, &settings),
            "");
  EXPECT_EQ(run.batchPath, "site.batch");
  EXPECT_EQ(run.jobs, 3);
  EXPECT_TRUE(run.version);
  EXPECT_FALSE(run.help);
  EXPECT_EQ(settings.inputPath, "t");
  EXPECT_TRUE(settings.verbose);
  // The template is no content file of its own.
  EXPECT_EQ(settings.contentFiles, (ContentFileMap{{"a", "b=c"}}));
}

TEST(ScanCommandLine, AMistakeWinsWhereverItStands) {
  // Help or version does not end the scan early: a mistake before or after it is still reported.
  // With "-j 0 -b x" the batch file is there, so the complaint is about the number.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--help", "-x"}, "unknown option '-x'"},
      {{"-x", "--help"}, "unknown option '-x'"},
      {{"--version", "-o"}, "option '-o' needs a value"},
      {{"-h", "-c", "nolabel"}, "'-c' needs LABEL=FILE"},
      {{"--help", "-j", "2"}, "'-j' needs a batch file (-b)"},
      {{"--help", "-j", "0", "-b", "x"}, "'-j' needs a number of pages"},
      {{"--help", "--version"}, ""},
  };
  for (const Case& c : cases) {
    RunOptions run;
    Settings settings;
    // The failure text reads args[1], so each case needs at least two arguments.
    EXPECT_EQ(scanError(c.args, &run, &settings), c.error) << c.args[0] << " " << c.args[1];
  }
}

TEST(ScanBatchLine, RefusesTheRunsOptionsAndAddsToTheCommonOnes) {
  // The first argument refused is not always the one named: "-j 2 -b x" complains of '-b'.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"-o", "a.html", "-b", "x"}, "'-b' can not be used in a batch file"},
      {{"-j", "2", "-b", "x"}, "'-b' can not be used in a batch file"},
      {{"-j", "2"}, "'-j' can not be used in a batch file"},
      {{"--version"}, "'--help' and '--version' can not be used in a batch file"},
      {{"-h"}, "'--help' and '--version' can not be used in a batch file"},
      {{"-o", "a.html", "-c", "main=a.src"}, ""},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.inputPath = "common.tpl";
    settings.contentFiles["side"] = "side.html";
    std::string error;
    try {
      scanBatchLine(c.args, &settings);
    } catch (const PageError& e) {
      error = e.message;
    }
    EXPECT_EQ(error, c.error) << c.args[0];
    // What a refused line leaves in the settings is not checked.
    if (error.empty()) {
      EXPECT_EQ(settings.inputPath, "common.tpl");
      EXPECT_EQ(settings.contentFiles, (ContentFileMap{{"main", "a.src"}, {"side", "side.html"}}));
    }
  }
}

}  // namespace
