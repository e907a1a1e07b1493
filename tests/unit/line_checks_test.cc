// Checking the lines that lists add to a planned batch: only the added lines are looked at when
// the lines before them were checked and none refused, and every refusal is the one a check of
// the whole plan gives.
#include "batch/line_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "batch/batch_file.h"
#include "batch/batch_plan.h"
#include "batch/parallel_lines.h"
#include "page/command_line.h"
#include "support/memory_file_system.h"
#include "text/messages.h"

namespace {

struct AddedCase {
  const char* name;
  std::string batch;               // the lines of the batch file
  std::vector<std::string> added;  // the output of each added line, made from the first line
  std::vector<bool> refused;       // for each line, the batch file's then the added ones
};

// The refusal of each line once the added lines are checked, by checkAddedLines or, on a plan
// planned alike, by checkLines.
std::vector<std::string> refusalsAfterAdding(const AddedCase& c, bool addedOnly) {
  MemoryFileSystem fs;
  fs.addFile("page.tpl", "@[Content:main]");
  fs.addFile("a.html", "<body>a</body>");
  fs.addFile("b.html", "<body>b</body>");
  fs.tick();
  RunOptions options;
  Settings common;
  scanCommandLine({"velmora", "-i", "page.tpl", "-b", "site.batch"}, &options, &common);
  BatchPlan plan(common, "site.batch", fs);
  LineWorkers workers;
  std::string failure;
  workers.hire(3, &failure);
  Messages messages;
  readBatchLines(plan, c.batch, messages, workers);
  planBatchLines(plan, workers);
  checkLines(plan, workers);
  size_t own = plan.lines.size();
  std::vector<size_t> fresh;
  for (const std::string& output : c.added) {
    PlannedLine added;
    std::vector<std::string> args = lineArguments(plan.lines[0].line);
    for (const char* arg : {"-o", "", "-d", ""}) args.emplace_back(arg);
    args[args.size() - 3] = output;
    added.line = filledInLine(plan.lines[0].line.number, std::move(args));
    added.fileLine = plan.lines[0].fileLine;
    added.id = plan.nextId++;
    fresh.push_back(plan.lines.size());
    plan.lines.push_back(std::move(added));
  }
  planAddedLines(plan, fresh, workers);
  if (addedOnly) {
    checkAddedLines(plan, own, workers);
  } else {
    checkLines(plan, workers);
  }
  std::vector<std::string> refusals;
  for (const PlannedLine& line : plan.lines) refusals.push_back(line.refusal);
  return refusals;
}

TEST(CheckAddedLines, RefusesWhatACheckOfEveryLineRefuses) {
  const std::vector<AddedCase> cases = {
      {"nothing shared",
       "-c main=a.html -o index.html\n-c main=b.html -o b-page.html\n",
       {"index-2.html", "index-3.html"},
       {false, false, false, false}},
      {"an added page is a page of the batch file",
       "-c main=a.html -o index.html\n-c main=b.html -o index-2.html\n",
       {"index-2.html"},
       {false, false, true}},
      {"two added pages are one",
       "-c main=a.html -o index.html\n",
       {"index-2.html", "index-2.html"},
       {false, false, true}},
      {"a line reads an added page",
       "-c main=a.html -o index.html\n-c main=index-2.html -o c.html\n",
       {"index-2.html"},
       {false, false, true}},
      {"an added page reads a page of the batch file",
       "-c main=a.html -c side=b-page.html -o index.html\n-c main=b.html -o b-page.html\n",
       {"index-2.html"},
       {false, true, false}},
      {"a line refused before",
       "-c main=a.html -o index.html\n-c main=b.html -o index.html\n",
       {"index-2.html"},
       {false, true, false}},
  };
  for (const AddedCase& c : cases) {
    std::vector<std::string> added = refusalsAfterAdding(c, true);
    std::vector<std::string> whole = refusalsAfterAdding(c, false);
    EXPECT_EQ(added, whole) << c.name;
    ASSERT_EQ(added.size(), c.refused.size()) << c.name;
    for (size_t i = 0; i < added.size(); ++i) {
      EXPECT_EQ(!added[i].empty(), c.refused[i]) << c.name << ", line " << i << ": " << added[i];
    }
  }
}

}  // namespace
