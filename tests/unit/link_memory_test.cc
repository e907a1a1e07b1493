#include "check/link_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/memory_file_system.h"

namespace {

RememberedPage pageOf(int64_t size, std::vector<uint32_t> targets, std::vector<uint32_t> faults) {
  RememberedPage page;
  page.size = size;
  page.modifiedNanos = -5;
  page.identity = FileIdentity{7, 9};
  page.links = 30;
  page.external = 2;
  page.targets = std::move(targets);
  page.faults = std::move(faults);
  return page;
}

std::string fileText(MemoryFileSystem& fileSystem, const std::string& path) {
  std::unique_ptr<char[]> text;
  size_t size = 0;
  if (fileSystem.readWholeFile(path, false, 0, &text, &size, nullptr) != ReadOutcome::Read) {
    return std::string();
  }
  return std::string(text.get(), size);
}

}  // namespace

TEST(LinkMemory, IsReadAsItWasWrittenAndALaterBlockSupersedes) {
  MemoryFileSystem fileSystem;
  RememberedBlock block;
  block.names = 0x0123456789abcdefull;
  block.targets = {{"a b.html", 'F', 120, 77}, {"img", 'D', 0, 0}, {"gone\t%.html", 'N', 0, 0}};
  // A warning's lines hold line feeds, TABs and '%'.
  block.faults = {{"gone\t%.html", "no such file", "gone\t%.html", "a b.html",
                   "  at page.tpl:1:10\n    <a href=\"gone\t%.html\">\n             ^\n"}};
  std::vector<std::pair<std::string, RememberedPage>> pages{
      {"en/the page.html", pageOf(120, {0, 1, 2}, {0, 0})}, {"empty.html", pageOf(1, {}, {})}};
  std::string err;
  ASSERT_TRUE(writeLinkMemory(fileSystem, ".velmora-links", LinkMemory(), block, pages, &err))
      << err;
  LinkMemory read = readLinkMemory(fileSystem, ".velmora-links");
  ASSERT_EQ(read.blocks.size(), 1u);
  EXPECT_EQ(read.blocks[0].names, block.names);
  ASSERT_EQ(read.blocks[0].targets.size(), 3u);
  EXPECT_EQ(read.blocks[0].targets[2].path, "gone\t%.html");
  EXPECT_EQ(read.blocks[0].targets[0].size, 120);
  EXPECT_EQ(read.blocks[0].targets[0].modifiedNanos, 77);
  EXPECT_EQ(read.blocks[0].targets[1].kind, 'D');
  ASSERT_EQ(read.blocks[0].faults.size(), 1u);
  EXPECT_EQ(read.blocks[0].faults[0].where, block.faults[0].where);
  EXPECT_EQ(read.blocks[0].faults[0].hint, "a b.html");
  ASSERT_EQ(read.pages.size(), 2u);
  const RememberedPage& again = read.pages["en/the page.html"];
  EXPECT_EQ(again.size, 120);
  EXPECT_EQ(again.modifiedNanos, -5);
  EXPECT_TRUE(again.identity == (FileIdentity{7, 9}));
  EXPECT_EQ(again.links, 30u);
  EXPECT_EQ(again.external, 2u);
  std::vector<uint32_t> faults, targets;
  ASSERT_TRUE(faultsOf(read, again, &faults));
  EXPECT_EQ(faults, (std::vector<uint32_t>{0, 0}));
  ASSERT_TRUE(targetsOf(read, again, &targets));
  EXPECT_EQ(targets, (std::vector<uint32_t>{0, 1, 2}));
  ASSERT_TRUE(targetsOf(read, read.pages["empty.html"], &targets));
  EXPECT_TRUE(targets.empty());

  // A second run appends a block of its own; its page supersedes the first one's, numbered in
  // its own block.
  RememberedBlock second;
  second.targets = {{"other.html", 'F', 0, 0}};
  std::vector<std::pair<std::string, RememberedPage>> later{{"empty.html", pageOf(2, {0}, {})}};
  ASSERT_TRUE(writeLinkMemory(fileSystem, ".velmora-links", read, second, later, &err)) << err;
  LinkMemory both = readLinkMemory(fileSystem, ".velmora-links");
  ASSERT_EQ(both.blocks.size(), 2u);
  ASSERT_EQ(both.pages.size(), 2u);
  EXPECT_EQ(both.pages["empty.html"].size, 2);
  EXPECT_EQ(both.pages["empty.html"].block, 1u);
  ASSERT_TRUE(targetsOf(both, both.pages["empty.html"], &targets));
  EXPECT_EQ(targets, std::vector<uint32_t>{0});
  EXPECT_EQ(both.pages["en/the page.html"].block, 0u);
}

TEST(LinkMemory, AFileMostlySupersededIsWrittenAnewWithThePagesThatCount) {
  MemoryFileSystem fileSystem;
  LinkMemory memory;
  std::string err;
  RememberedBlock block;
  block.targets = {{"a.html", 'F', 0, 0}, {"b.html", 'F', 0, 0}, {"c.html", 'N', 0, 0}};
  block.faults = {{"c.html", "no such file", "c.html", "", ""}};
  // Two pages in many runs: each run supersedes the lines of the one before.
  for (int run = 0; run < 300; ++run) {
    std::vector<std::pair<std::string, RememberedPage>> pages{{"a.html", pageOf(run, {1, 2}, {0})},
                                                              {"b.html", pageOf(run, {0}, {})}};
    ASSERT_TRUE(writeLinkMemory(fileSystem, ".velmora-links", memory, block, pages, &err)) << err;
    memory = readLinkMemory(fileSystem, ".velmora-links");
    ASSERT_EQ(memory.pages.size(), 2u);
    ASSERT_EQ(memory.pages["a.html"].size, run);
  }
  EXPECT_LT(memory.lines, 1200u);
  // Written anew, the page keeps its paths and warnings, renumbered.
  const RememberedPage& page = memory.pages["a.html"];
  std::vector<uint32_t> targets;
  ASSERT_TRUE(targetsOf(memory, page, &targets));
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(memory.blocks[page.block].targets[targets[0]].path, "b.html");
  EXPECT_EQ(memory.blocks[page.block].targets[targets[1]].path, "c.html");
  std::vector<uint32_t> faults;
  ASSERT_TRUE(faultsOf(memory, page, &faults));
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(memory.blocks[page.block].faults[faults[0]].value, "c.html");
}

TEST(LinkMemory, WhatCannotBeReadIsNoMemory) {
  MemoryFileSystem fileSystem;
  struct Row {
    const char* text;
    size_t pages;
  } rows[] = {
      // A line cut short: a run stopped while it appended.
      {"velmora links 2\nB 0000000000000000\nT F 0 0\ta.html\nP 1 2 3 4 0 0\t\t0\ta.h", 0},
      // A block that cannot be read leaves the next one whole.
      {"velmora links 2\nB 00\nP 1 2 3 4 0 0\t\t\ta.html\nB 0000000000000000\nP 1 2 3 4 0 "
       "0\t\t\tb.html\n",
       1},
      {"velmora links 1\nT F a.html\nP 1 2 3 4 0 0 0 0\ta.html\n", 0},
      {"something else\n", 0},
  };
  for (const Row& row : rows) {
    fileSystem.addFile(".velmora-links", row.text);
    EXPECT_EQ(readLinkMemory(fileSystem, ".velmora-links").pages.size(), row.pages) << row.text;
  }
  // A page that names a broken link or a path its block does not hold is read, and its
  // numbers are refused when they are asked for (the check then reads the page again).
  fileSystem.addFile(".velmora-links",
                     "velmora links 2\nB 0000000000000000\nT F 0 0\tb.html\n"
                     "P 1 2 3 4 0 0\t0\t0\ta.html\nP 1 2 3 4 0 0\t\t1\tb.html\n");
  LinkMemory numbered = readLinkMemory(fileSystem, ".velmora-links");
  ASSERT_EQ(numbered.pages.size(), 2u);
  std::vector<uint32_t> numbers;
  EXPECT_FALSE(faultsOf(numbered, numbered.pages["a.html"], &numbers));
  EXPECT_TRUE(targetsOf(numbered, numbered.pages["a.html"], &numbers));
  EXPECT_TRUE(faultsOf(numbered, numbered.pages["b.html"], &numbers));
  EXPECT_FALSE(targetsOf(numbered, numbered.pages["b.html"], &numbers));
  EXPECT_TRUE(readLinkMemory(fileSystem, "none").pages.empty());
  EXPECT_EQ(linkMemoryFile("site/.velmora-state"), "site/.velmora-links");
  EXPECT_EQ(linkMemoryFile(".velmora-state"), ".velmora-links");
  // A file of another form is written anew, not appended to.
  fileSystem.addFile(".velmora-links", "velmora links 1\nT F a.html\n");
  RememberedBlock block;
  std::string err;
  ASSERT_TRUE(writeLinkMemory(fileSystem, ".velmora-links",
                              readLinkMemory(fileSystem, ".velmora-links"), block,
                              {{"a.html", pageOf(1, {}, {})}}, &err))
      << err;
  EXPECT_EQ(fileText(fileSystem, ".velmora-links").substr(0, 16), "velmora links 2\n");
  EXPECT_EQ(readLinkMemory(fileSystem, ".velmora-links").pages.size(), 1u);
}
