/*
 * Checks the digest of a page's settings and the file that keeps one such digest for each output.
 * The state tests follow one cycle: the file is read into a state, digests are recorded in it,
 * only what changed is written back, and a fresh read is asked whether a page's settings have
 * changed. The file is a log in which a later line replaces an earlier one for the same output, so
 * the tests compare its exact bytes as well as what is read from it. Each test makes its own
 * in-memory file system, whose write limit plays the full disk. The digest tests need no files:
 * they check which settings count, and that known settings keep fixed values.
 */
#include "batch/batch_state.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/memory_file_system.h"

TEST(SettingsDigest, DiffersForEverySettingThatChangesTheOutput) {
  Settings base;
  base.inputPath = "page.tpl";
  base.outputPath = "a.html";
  base.contentFiles["main"] = "a.txt";
  // The set keeps each digest seen so far, so a variant must differ from the base and from the
  // variants before it, not from the base alone.
  std::set<uint64_t> digests = {settingsDigest(base, "")};
  auto differs = [&](Settings settings, const std::string& work = "") {
    EXPECT_TRUE(digests.insert(settingsDigest(settings, work)).second);
  };
  Settings s = base;
  s.sitePrefix = "https://x";
  differs(s);
  s = base;
  s.contentFiles["main"] = "b.txt";
  differs(s);
  s = base;
  s.contentFiles["side"] = "a.txt";
  differs(s);
  s = base;
  s.metaTags.push_back(GivenMetaTag{"lang", "en", ""});
  // The settings are not reset after this, so the next check has two "lang" tags and must differ
  // from "en" alone.
  differs(s);
  s.metaTags.push_back(GivenMetaTag{"lang", "de", ""});  // the later one counts
  differs(s);
  s = base;
  // A tag given with an empty value must not digest like a tag that was not given.
  s.metaTags.push_back(GivenMetaTag{"lang", "", ""});
  differs(s);
  s = base;
  s.copyPath = "a.txt";
  differs(s);
  differs(base, "out");
  // Fields that only carry their lengths apart: "ab"+"c" is not "a"+"bc".
  s = base;
  // Joined without lengths, both pairs would read "page.tpla.html": "page.tpl" + "a.html" and
  // "page.tp" + "la.html".
  s.inputPath = "page.tp";
  s.outputPath = "la.html";
  differs(s);
  // A setting that only changes messages changes no digest.
  s = base;
  s.verbose = true;
  s.warnUndefinedMetaTag = false;
  EXPECT_EQ(settingsDigest(s, ""), settingsDigest(base, ""));
  s = base;
  // The third field differs between the two tags compared here, while name and value agree; it
  // must not reach the digest, or moving a tag from one place to another would make pages again.
  s.metaTags.push_back(GivenMetaTag{"lang", "en", "the command line"});
  Settings t = base;
  t.metaTags.push_back(GivenMetaTag{"lang", "en", "b:3"});
  EXPECT_EQ(settingsDigest(s, ""), settingsDigest(t, ""));
}

TEST(BatchState, IsWrittenOnlyWhenChangedAndReadBack) {
  MemoryFileSystem fs;
  BatchState state = readBatchState(fs);
  // A file that does not exist reads as an empty state, not as a failure.
  EXPECT_EQ(state.digests.size(), 0u);
  recordDigest(&state, "a.html", 0x0123456789abcdef);
  recordDigest(&state, "with blank.html", 0xfedcba9876543210);
  recordDigest(&state, "line\nfeed.html", 0xfedcba9876543210);  // no line can hold it
  std::string reason;
  ASSERT_TRUE(writeBatchState(fs, state, &reason)) << reason;
  BatchState read = readBatchState(fs);
  EXPECT_EQ(read.digests.size(), 2u);
  EXPECT_FALSE(settingsChangedSince(read, "a.html", 0x0123456789abcdef));
  EXPECT_TRUE(settingsChangedSince(read, "a.html", 0));
  EXPECT_TRUE(settingsChangedSince(read, "with blank.html", 0));
  // A page with nothing recorded is dated by its files alone.
  EXPECT_FALSE(settingsChangedSince(read, "other.html", 0));
  // The same digest again changes nothing, and nothing is written.
  recordDigest(&read, "a.html", 0x0123456789abcdef);
  EXPECT_TRUE(read.appended.empty());
  // With no room to write at all, success shows that an unchanged state does not touch the file;
  // the new record for b.html then has to be written, and fails with a reason.
  fs.writeLimit = 0;
  EXPECT_TRUE(writeBatchState(fs, read, &reason));
  recordDigest(&read, "b.html", 1);
  EXPECT_FALSE(writeBatchState(fs, read, &reason));
  EXPECT_NE(reason.find("No space left"), std::string::npos) << reason;
}

namespace {

const char kHeader[] = "# velmora: the settings each page of the batch was made with\n";

// A missing file gives "(none)", so a failed comparison tells it from an empty one.
std::string fileText(const MemoryFileSystem& fs) {
  const MemoryFileSystem::Entry* entry = fs.find(kBatchStateFile);
  return entry ? entry->bytes : "(none)";
}

// Reads the file, records `records` (output, digest) and writes what changed.
void runRecording(MemoryFileSystem& fs,
                  const std::vector<std::pair<std::string, uint64_t>>& records) {
  // Reading afresh on each call makes it act as a separate run, which knows only what the file
  // holds. A failed ASSERT below leaves this helper alone; the calling test goes on.
  BatchState state = readBatchState(fs);
  for (const auto& record : records) recordDigest(&state, record.first, record.second);
  std::string reason;
  ASSERT_TRUE(writeBatchState(fs, state, &reason)) << reason;
}

// `count` record lines that take turns among `outputs` outputs, the digest counting up.
std::string turnsOfLines(size_t count, size_t outputs) {
  std::string text;
  char line[64];
  for (size_t i = 0; i < count; ++i) {
    // A record is 16 lower-case hex digits, one blank, the name and a line feed. With 1100 lines
    // and 2 outputs, the last line is number 1099 (0x44b), for p1.html.
    snprintf(line, sizeof line, "%016zx p%zu.html\n", i, i % outputs);
    text += line;
  }
  return text;
}

}  // namespace

TEST(BatchState, AppendsTheChangedRecordsUnderOneHeaderAndTheLaterLineWins) {
  MemoryFileSystem fs;
  runRecording(fs, {{"a.html", 0xa}, {"b.html", 0xb}});
  const std::string first = std::string(kHeader) +
                            "000000000000000a a.html\n"
                            "000000000000000b b.html\n";
  EXPECT_EQ(fileText(fs), first);
  // b unchanged: only a's new digest and c's are added.
  runRecording(fs, {{"a.html", 0xaa}, {"b.html", 0xb}, {"c.html", 0xc}});
  EXPECT_EQ(fileText(fs), first +
                              "00000000000000aa a.html\n"
                              "000000000000000c c.html\n");
  BatchState read = readBatchState(fs);
  EXPECT_EQ(read.digests.size(), 3u);
  EXPECT_FALSE(settingsChangedSince(read, "a.html", 0xaa));
  EXPECT_TRUE(settingsChangedSince(read, "a.html", 0xa));
  // Nothing changed: nothing written.
  runRecording(fs, {{"a.html", 0xaa}, {"c.html", 0xc}});
  EXPECT_EQ(fileText(fs), first +
                              "00000000000000aa a.html\n"
                              "000000000000000c c.html\n");
}

TEST(BatchState, ALineCutShortIsNoRecordAndTheNextAppendStartsAFreshLine) {
  // The cuts fall in the name, just before the line end, and in the digest. The second looks
  // complete, but without its line feed the name could be the start of a longer one.
  for (const char* cut : {"00000000000000bb b.h", "00000000000000bb b.html", "0000"}) {
    MemoryFileSystem fs;
    const std::string kept = std::string(kHeader) + "000000000000000a a.html\n" + cut;
    fs.addFile(kBatchStateFile, kept);
    BatchState read = readBatchState(fs);
    EXPECT_EQ(read.digests.size(), 1u) << cut;
    // A page with no record never counts as changed. Had the cut line been taken as 0xbb, asking
    // with 0xb would give true.
    EXPECT_FALSE(settingsChangedSince(read, "b.html", 0xb)) << cut;
    runRecording(fs, {{"b.html", 0xb}});
    // The carriage return matters: a bare line feed would complete the second cut into a valid
    // record of 0xbb. A line ending in "\r\n" is not a record.
    EXPECT_EQ(fileText(fs), kept + "\r\n000000000000000b b.html\n");
    read = readBatchState(fs);
    EXPECT_EQ(read.digests.size(), 2u) << cut;
    EXPECT_TRUE(settingsChangedSince(read, "b.html", 0xbb)) << cut;
  }
  // An append that the disk cut short leaves the lines before it as they were.
  MemoryFileSystem fs;
  runRecording(fs, {{"a.html", 0xa}});
  // Ten more bytes cannot hold the 24 of the line for b.html.
  fs.writeLimit = fileText(fs).size() + 10;
  BatchState state = readBatchState(fs);
  recordDigest(&state, "b.html", 0xb);
  std::string reason;
  EXPECT_FALSE(writeBatchState(fs, state, &reason));
  fs.writeLimit = SIZE_MAX;
  runRecording(fs, {{"c.html", 0xc}});
  BatchState read = readBatchState(fs);
  EXPECT_EQ(read.digests.size(), 2u);
  // Asking with a digest other than the recorded one gives true only if there is a record, so
  // these three checks tell which pages have one.
  EXPECT_TRUE(settingsChangedSince(read, "a.html", 0xb));
  EXPECT_TRUE(settingsChangedSince(read, "c.html", 0xb));
  EXPECT_FALSE(settingsChangedSince(read, "b.html", 0xbb));
}

TEST(BatchState, ReadsLinesThatAreNoRecordsAsNone) {
  MemoryFileSystem fs;
  fs.addFile(kBatchStateFile, std::string(kHeader) +
                                  "000000000000000A upper.html\n"
                                  "000000000000000g nothex.html\n"
                                  "000000000000000a\n"
                                  "00000000000000a short.html\n"
                                  "\n"
                                  "# 000000000000000a comment.html\n"
                                  "000000000000000a closed.html\r\n"
                                  "000000000000000a  two blanks.html\n");
  BatchState read = readBatchState(fs);
  ASSERT_EQ(read.digests.size(), 1u);
  // Exactly one blank separates digest and name, so the second blank belongs to the name.
  EXPECT_EQ(read.digests.records()[0].name, " two blanks.html");
}

TEST(BatchState, RewritesTheFileWholeOnlyWhenMostOfALongFileIsSuperseded) {
  struct Case {
    size_t lines, outputs;
    bool rewritten;
  };
  // Twice 549 is 1098, below the 1100 lines, and twice 551 is 1102, above them: these two cases
  // hold the limit at half.
  const Case cases[] = {
      {1100, 10, true},     // long, nearly all superseded
      {900, 10, false},     // too short to be worth it
      {1100, 1100, false},  // long, but every line counts
      {1100, 551, false},   // just over half of the lines count
      {1100, 549, true},    // just under half
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    const std::string before = std::string(kHeader) + turnsOfLines(c.lines, c.outputs);
    fs.addFile(kBatchStateFile, before);
    runRecording(fs, {{"new.html", 0xe}});
    if (!c.rewritten) {
      EXPECT_EQ(fileText(fs), before + "000000000000000e new.html\n") << c.lines;
      continue;
    }
    // One line an output, its last digest, by name; no temporary left.
    std::map<std::string, std::string> last = {{"new.html", "000000000000000e new.html\n"}};
    for (size_t i = 0; i < c.lines; ++i) {
      char line[64];
      snprintf(line, sizeof line, "%016zx p%zu.html\n", i, i % c.outputs);
      // Skipping the 16 digits and the blank leaves the name as key, so later lines replace
      // earlier ones: with 10 outputs, p0.html ends at 1090 (0x442). The map's order by name is
      // also the order expected of the rewritten file.
      last[line + 17] = line;
    }
    std::string expected = kHeader;
    for (const auto& entry : last) expected += entry.second;
    EXPECT_EQ(fileText(fs), expected);
    EXPECT_EQ(fs.files().size(), 1u);
  }
}

TEST(BatchState, ARewriteKeepsWhatAnotherRunAppendedMeanwhile) {
  MemoryFileSystem fs;
  fs.addFile(kBatchStateFile, std::string(kHeader) + turnsOfLines(1100, 2));
  BatchState state = readBatchState(fs);
  recordDigest(&state, "p0.html", 0xe);
  std::string reason;
  // This line arrives after the state was read, so the state does not know it. A rewrite made from
  // the state alone would drop it.
  ASSERT_TRUE(fs.appendToFile(kBatchStateFile, "", "000000000000000f other.html\n", &reason));
  ASSERT_TRUE(writeBatchState(fs, state, &reason)) << reason;
  EXPECT_EQ(fileText(fs), std::string(kHeader) +
                              "000000000000000f other.html\n"
                              "000000000000000e p0.html\n"
                              "000000000000044b p1.html\n");
}

// Digests that pages already recorded carry: a changed way of computing them would make every
// page of every site again.
TEST(SettingsDigest, KeepsTheValuesRecordedBefore) {
  Settings empty;
  Settings page;
  page.inputPath = "page.tpl";
  page.outputPath = "out\\a.html";
  page.menuPath = "menu.txt";
  page.menuTemplatePath = "menu.tpl";
  page.sitePrefix = "https://example.org";
  page.depFilePath = "a.d";
  page.contentFiles["main"] = "a.txt";
  page.contentFiles["side"] = "b.txt";
  page.metaTags.push_back(GivenMetaTag{"lang", "en", ""});
  page.metaTags.push_back(GivenMetaTag{"author", "Ann", ""});
  page.metaTags.push_back(GivenMetaTag{"lang", "de", ""});  // replaces "en"
  Settings copy;
  copy.copyPath = "logo.png";
  copy.outputPath = "logo.png";
  Settings longer = page;  // lengths of three digits; a tag with no value
  longer.inputPath = std::string(123, 'x');
  longer.metaTags.push_back(GivenMetaTag{"a", "", ""});
  struct Case {
    const Settings* settings;
    const char* work;
    const char* digest;
  };
  // A setting added to the digest must leave these values as they are while it has its default, or
  // pages already recorded would seem changed.
  const Case cases[] = {
      {&empty, "", "33ffe54af9396877"},    {&page, "", "4caf5209ea9ac60b"},
      {&page, "site", "4d22640c2ff152e6"}, {&copy, "", "671f1ddb0ca03307"},
      {&longer, "", "16423719aaa97425"},
  };
  for (const Case& c : cases) {
    // Sixteen hex digits and the terminating null; zero padding keeps the length fixed for the
    // text comparison.
    char hex[17];
    snprintf(hex, sizeof hex, "%016" PRIx64, settingsDigest(*c.settings, c.work));
    EXPECT_STREQ(hex, c.digest) << c.work;
  }
}
