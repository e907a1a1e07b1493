#include "batch/batch_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch/settings_digest.h"
#include "support/memory_file_system.h"

TEST(SettingsDigest, DiffersForEverySettingThatChangesTheOutput) {
  Settings base;
  base.inputPath = "page.tpl";
  base.outputPath = "a.html";
  base.contentFiles["main"] = "a.txt";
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
  differs(s);
  s.metaTags.push_back(GivenMetaTag{"lang", "de", ""});  // the later one counts
  differs(s);
  s = base;
  s.metaTags.push_back(GivenMetaTag{"lang", "", ""});
  differs(s);
  s = base;
  s.copyPath = "a.txt";
  differs(s);
  differs(base, "out");
  // Fields that only carry their lengths apart: "ab"+"c" is not "a"+"bc".
  s = base;
  s.inputPath = "page.tp";
  s.outputPath = "la.html";
  differs(s);
  // A setting that only changes messages changes no digest.
  s = base;
  s.verbose = true;
  s.warnUndefinedMetaTag = false;
  EXPECT_EQ(settingsDigest(s, ""), settingsDigest(base, ""));
  s = base;
  s.metaTags.push_back(GivenMetaTag{"lang", "en", "the command line"});
  Settings t = base;
  t.metaTags.push_back(GivenMetaTag{"lang", "en", "b:3"});
  EXPECT_EQ(settingsDigest(s, ""), settingsDigest(t, ""));
}

namespace {

const char kRecord[] = "site/.velmora-state";

std::string fileText(const MemoryFileSystem& fs) {
  const MemoryFileSystem::Entry* entry = fs.find(kRecord);
  return entry ? entry->bytes : "(none)";
}

RecordedFile page(uint64_t settings, uint64_t index, int64_t size = 10) {
  RecordedFile file;
  file.kind = RecordedFile::Page;
  file.settings = settings;
  file.sources = settings * 2;
  file.identity = FileIdentity{7, index};
  file.size = size;
  file.modifiedNanos = 1700000000123456789;
  return file;
}

// Reads the record, has `change` record what it will, and writes what changed.
template <typename Change>
void runRecording(MemoryFileSystem& fs, Change change) {
  BatchRecord record = readBatchRecord(fs, kRecord, nullptr);
  change(&record);
  std::string reason;
  ASSERT_TRUE(writeBatchRecord(fs, &record, &reason)) << reason;
}

// `count` page records that take turns among `outputs` pages, the settings counting up.
std::string turnsOfLines(size_t count, size_t outputs) {
  BatchRecord record;
  for (size_t i = 0; i < count; ++i) {
    std::string key = "1:2/p" + std::to_string(i % outputs) + ".html";
    recordWritten(&record, key, page(i, i), "/site/p" + std::to_string(i % outputs) + ".html",
                  "site.batch", "pages/*.html");
  }
  return record.appended;
}

}  // namespace

TEST(BatchRecord, IsKeptBesideItsBatchFile) {
  EXPECT_EQ(recordFileOf("site.batch", ""), ".velmora-state");
  EXPECT_EQ(recordFileOf("../site/pages.batch", "/start"), "../site/.velmora-state");
  EXPECT_EQ(recordFileOf("C:\\site\\pages.batch", ""), "C:\\site\\.velmora-state");
  EXPECT_EQ(recordFileOf("-", ""), ".velmora-state");
  EXPECT_EQ(recordFileOf("-", "/start"), "/start\\.velmora-state");
  EXPECT_EQ(recordedBatchName("../site/pages.batch", "/site/out"), "pages.batch in /site/out");
  EXPECT_EQ(recordedBatchName("-", "/site/out"), "-");
}

TEST(BatchRecord, KeepsEveryKindOfRecordAndReadsThemBackTheLaterLineWinning) {
  MemoryFileSystem fs;
  runRecording(fs, [](BatchRecord* record) {
    recordWritten(record, "1:2/a.html", page(0xa, 5), "/site/a.html", "site.batch", "pages/*.html");
    RecordedFile dep;
    dep.kind = RecordedFile::DepFile;
    dep.size = 42;
    recordWritten(record, "1:2/a.d", dep, "/site/a.d", "site.batch", "pages/*.html");
    recordPending(record, "1:2/b.html", "site.batch");
    // Names that a line of fields could not hold as they are.
    recordWritten(record, "1:2/tab\tline\nfeed%.html", page(0xc, 6), "/site/tab\tline\nfeed%.html",
                  "site.batch", "pages/*.html");
    recordFolder(record, "/site/sub", true, "site.batch");
  });
  BatchRecord read = readBatchRecord(fs, kRecord, nullptr);
  const RecordedFile* a = recordedFile(read, "1:2/a.html");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, RecordedFile::Page);
  EXPECT_EQ(a->settings, 0xau);
  EXPECT_EQ(a->sources, 0x14u);
  EXPECT_EQ(a->identity, (FileIdentity{7, 5}));
  EXPECT_EQ(a->size, 10);
  EXPECT_EQ(a->modifiedNanos, 1700000000123456789);
  EXPECT_EQ(a->path, "/site/a.html");
  EXPECT_EQ(a->batch, "site.batch");
  EXPECT_EQ(a->origin, "pages/*.html");
  EXPECT_EQ(recordedFile(read, "1:2/a.d")->size, 42);
  EXPECT_EQ(recordedFile(read, "1:2/b.html")->kind, RecordedFile::Pending);
  EXPECT_EQ(recordedFile(read, "1:2/tab\tline\nfeed%.html")->path, "/site/tab\tline\nfeed%.html");
  EXPECT_EQ(recordedFile(read, "1:2/other.html"), nullptr);
  EXPECT_TRUE(read.folders.at("/site/sub").first);
  // Each record is one line, under one header.
  std::string text = fileText(fs);
  EXPECT_EQ(text.compare(0, strlen(kBatchRecordHeader), kBatchRecordHeader), 0);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);

  // A later line wins; what is recorded already is not written again.
  runRecording(fs, [](BatchRecord* record) {
    recordWritten(record, "1:2/a.html", page(0xa, 5), "/site/a.html", "site.batch", "pages/*.html");
    recordWritten(record, "1:2/b.html", page(0xb, 8), "/site/b.html", "site.batch", "pages/*.html");
    recordGone(record, "1:2/a.d");
    recordFolder(record, "/site/sub", false, "site.batch");
  });
  read = readBatchRecord(fs, kRecord, nullptr);
  EXPECT_EQ(recordedFile(read, "1:2/b.html")->kind, RecordedFile::Page);
  EXPECT_EQ(recordedFile(read, "1:2/a.d"), nullptr);
  EXPECT_FALSE(read.folders.at("/site/sub").first);
  std::string later = fileText(fs);
  EXPECT_EQ(later.compare(0, text.size(), text), 0) << "appended";
  EXPECT_EQ(std::count(later.begin(), later.end(), '\n'), 6 + 3);
}

// A page that lists pages keeps the digest of the pages its lists found in a field of its own:
// read back, changed alone (a line of its own), and absent from the lines of other pages and of
// records written before it was kept, which read as 0 (none).
TEST(BatchRecord, KeepsWhatThePagesThatListPagesFoundAndNothingForOthers) {
  MemoryFileSystem fs;
  RecordedFile index = page(0xa, 5);
  index.lists = 0x123456789abcdef0;
  runRecording(fs, [&index](BatchRecord* record) {
    recordWritten(record, "1:2/index.html", index, "/site/index.html", "site.batch", "");
    recordWritten(record, "1:2/a.html", page(0xb, 6), "/site/a.html", "site.batch", "");
  });
  std::string text = fileText(fs);
  EXPECT_NE(text.find("\t/site/index.html\t123456789abcdef0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t/site/a.html\n"), std::string::npos) << text;
  BatchRecord read = readBatchRecord(fs, kRecord, nullptr);
  EXPECT_EQ(recordedFile(read, "1:2/index.html")->lists, 0x123456789abcdef0u);
  EXPECT_EQ(recordedFile(read, "1:2/index.html")->sources, 0x14u);
  EXPECT_EQ(recordedFile(read, "1:2/a.html")->lists, 0u);

  index.lists = 7;
  runRecording(fs, [&index](BatchRecord* record) {
    recordWritten(record, "1:2/index.html", index, "/site/index.html", "site.batch", "");
  });
  std::string changed = fileText(fs);
  EXPECT_EQ(std::count(changed.begin(), changed.end(), '\n'), 4) << "one line more";
  EXPECT_EQ(recordedFile(readBatchRecord(fs, kRecord, nullptr), "1:2/index.html")->lists, 7u);

  // A record written before the field was kept: the page's line as it was then.
  std::string older = fileText(fs);
  size_t field = older.rfind("\t0000000000000007\n");
  ASSERT_NE(field, std::string::npos);
  older.erase(field, strlen("\t0000000000000007"));
  fs.addFile(kRecord, older);
  BatchRecord olderRead = readBatchRecord(fs, kRecord, nullptr);
  const RecordedFile* before = recordedFile(olderRead, "1:2/index.html");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->lists, 0u);
  EXPECT_EQ(before->sources, 0x14u);
}

// A file recorded under a new key at a path that another key's record holds (its folder made
// anew) supersedes that record, in the run and in the file; another path's record stays.
TEST(BatchRecord, ARecordOfAPathUnderANewKeySupersedesTheOldKeys) {
  MemoryFileSystem fs;
  runRecording(fs, [](BatchRecord* record) {
    recordWritten(record, "1:2/a.html", page(0xa, 5), "/site/out/a.html", "site.batch", "");
    recordWritten(record, "1:2/b.html", page(0xb, 6), "/site/out/b.html", "site.batch", "");
  });
  runRecording(fs, [](BatchRecord* record) {
    recordWritten(record, "1:9/a.html", page(0xa, 7), "/site/out/a.html", "site.batch", "");
    EXPECT_EQ(recordedFile(*record, "1:2/a.html"), nullptr);
    // Recorded again, it is still the new key's.
    recordWritten(record, "1:9/a.html", page(0xa, 8), "/site/out/a.html", "site.batch", "");
  });
  BatchRecord read = readBatchRecord(fs, kRecord, nullptr);
  EXPECT_EQ(recordedFile(read, "1:2/a.html"), nullptr);
  ASSERT_NE(recordedFile(read, "1:9/a.html"), nullptr);
  EXPECT_EQ(recordedFile(read, "1:9/a.html")->identity, (FileIdentity{7, 8}));
  EXPECT_NE(recordedFile(read, "1:2/b.html"), nullptr);
}

// A long record is read in parts side by side, and reads as it reads in one: a later line for
// a file wins over one in an earlier part, and names with escapes keep their text.
TEST(BatchRecord, ALongRecordReadInPartsReadsAsOne) {
  MemoryFileSystem fs;
  const size_t kPages = 3000;  // some 600 KB of lines: three parts
  runRecording(fs, [&](BatchRecord* record) {
    for (size_t round = 0; round < 2; ++round) {
      for (size_t i = 0; i < kPages; ++i) {
        std::string name = "p" + std::to_string(i) + (i % 7 == 0 ? "\tx.html" : ".html");
        recordWritten(record, "1:2/" + name, page(round * kPages + i, i), "/site/" + name,
                      "site.batch", "pages/*.html");
      }
      recordFolder(record, "/site/f" + std::to_string(round), true, "site.batch");
    }
  });
  size_t parts = 0;
  SideBySide sideBySide = [&](size_t count, const std::function<void(size_t)>& job) {
    parts = count;
    for (size_t k = count; k-- > 0;) job(k);  // in any order
  };
  BatchRecord whole = readBatchRecord(fs, kRecord, nullptr);
  BatchRecord inParts = readBatchRecord(fs, kRecord, nullptr, &sideBySide);
  EXPECT_GT(parts, 1u);
  EXPECT_EQ(inParts.lines, whole.lines);
  ASSERT_EQ(inParts.files.size(), kPages);
  ASSERT_EQ(whole.files.size(), kPages);
  for (size_t i = 0; i < kPages; ++i) {
    std::string name = "p" + std::to_string(i) + (i % 7 == 0 ? "\tx.html" : ".html");
    const RecordedFile* file = recordedFile(inParts, "1:2/" + name);
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(file->settings, kPages + i) << name;
    EXPECT_EQ(file->path, "/site/" + name);
  }
  EXPECT_EQ(inParts.folders.size(), 2u);
}

// A page found up to date by its dates alone is recorded as made with this run's settings,
// unless another run recorded it after this run read the record: then it may be that run's.
TEST(BatchRecord, APageClaimedByItsDatesIsNotRecordedOverAnotherRunsRecordOfIt) {
  MemoryFileSystem fs;
  runRecording(fs, [](BatchRecord* record) { recordPending(record, "1:2/old.html", "a.batch"); });
  BatchRecord mine = readBatchRecord(fs, kRecord, nullptr);
  // Meanwhile another batch is about to make a.html with its settings.
  runRecording(fs, [](BatchRecord* record) { recordPending(record, "1:2/a.html", "b.batch"); });
  recordClaimed(&mine, "1:2/a.html", page(0xa, 5), "/site/a.html", "a.batch", "");
  recordClaimed(&mine, "1:2/b.html", page(0xb, 6), "/site/b.html", "a.batch", "");
  std::string reason;
  ASSERT_TRUE(writeBatchRecord(fs, &mine, &reason)) << reason;
  BatchRecord read = readBatchRecord(fs, kRecord, nullptr);
  ASSERT_NE(recordedFile(read, "1:2/a.html"), nullptr);
  EXPECT_EQ(recordedFile(read, "1:2/a.html")->kind, RecordedFile::Pending);
  ASSERT_NE(recordedFile(read, "1:2/b.html"), nullptr);
  EXPECT_EQ(recordedFile(read, "1:2/b.html")->kind, RecordedFile::Page);
  // A record written anew by another run meanwhile leaves nothing to tell: no claim is kept.
  BatchRecord late = readBatchRecord(fs, kRecord, nullptr);
  fs.remove(kRecord);
  runRecording(fs, [](BatchRecord* record) { recordPending(record, "1:2/x.html", "b.batch"); });
  recordClaimed(&late, "1:2/c.html", page(0xc, 7), "/site/c.html", "a.batch", "");
  ASSERT_TRUE(writeBatchRecord(fs, &late, &reason)) << reason;
  EXPECT_EQ(recordedFile(readBatchRecord(fs, kRecord, nullptr), "1:2/c.html"), nullptr);
}

TEST(BatchRecord, RunsAtOnceKeepEachOthersRecords) {
  MemoryFileSystem fs;
  BatchRecord first = readBatchRecord(fs, kRecord, nullptr);
  BatchRecord second = readBatchRecord(fs, kRecord, nullptr);
  recordWritten(&first, "1:2/a.html", page(1, 1), "/site/a.html", "site.batch", "pages/*.html");
  recordWritten(&second, "1:2/b.html", page(2, 2), "/site/b.html", "site.batch", "pages/*.html");
  std::string reason;
  ASSERT_TRUE(writeBatchRecord(fs, &first, &reason)) << reason;
  ASSERT_TRUE(writeBatchRecord(fs, &second, &reason)) << reason;
  BatchRecord read = readBatchRecord(fs, kRecord, nullptr);
  EXPECT_NE(recordedFile(read, "1:2/a.html"), nullptr);
  EXPECT_NE(recordedFile(read, "1:2/b.html"), nullptr);
  std::string text = fileText(fs);
  EXPECT_EQ(std::count(text.begin(), text.end(), '#'), 1) << "one header";
}

TEST(BatchRecord, ALineCutShortOrDamagedIsNoRecord) {
  std::string whole = turnsOfLines(1, 1);
  for (const std::string& cut : {whole.substr(0, whole.size() - 1), whole.substr(0, 5),
                                 std::string("W\t1:2/x.html\tnothex\n"), std::string("Q\tk\n"),
                                 std::string("P\n"), whole.substr(0, whole.size() - 1) + "\r\n"}) {
    MemoryFileSystem fs;
    fs.addFile(kRecord, std::string(kBatchRecordHeader) + cut);
    BatchRecord read = readBatchRecord(fs, kRecord, nullptr);
    EXPECT_EQ(recordedFile(read, "1:2/p0.html"), nullptr) << cut;
    EXPECT_EQ(recordedFile(read, "1:2/x.html"), nullptr) << cut;
    // The next run's lines are whole lines of their own.
    runRecording(fs, [](BatchRecord* record) {
      recordWritten(record, "1:2/b.html", page(2, 2), "/site/b.html", "site.batch", "pages/*.html");
    });
    read = readBatchRecord(fs, kRecord, nullptr);
    EXPECT_NE(recordedFile(read, "1:2/b.html"), nullptr) << cut;
  }
}

TEST(BatchRecord, ARecordThatIsNoRegularFileIsNotRead) {
  MemoryFileSystem fs;
  fs.addFile(kRecord, "", FileKind::Other);
  std::string warning;
  readBatchRecord(fs, kRecord, &warning);
  EXPECT_EQ(warning, "the record site/.velmora-state is no regular file");
  EXPECT_EQ(fs.reads(kRecord), 0);
}

TEST(BatchRecord, IsWrittenAnewOnlyWhenMostOfALongFileIsSuperseded) {
  struct Case {
    size_t lines, outputs;
    bool rewritten;
  };
  const Case cases[] = {
      {1100, 10, true},     // long, nearly all superseded
      {900, 10, false},     // too short to be worth it
      {1100, 1100, false},  // long, but every line counts
      {1100, 549, true},    // just under half of the lines count
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    const std::string before = std::string(kBatchRecordHeader) + turnsOfLines(c.lines, c.outputs);
    fs.addFile(kRecord, before);
    runRecording(fs, [](BatchRecord* record) {
      recordWritten(record, "1:2/new.html", page(0xe, 1), "/site/new.html", "site.batch",
                    "pages/*.html");
    });
    std::string text = fileText(fs);
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(lines, c.rewritten ? c.outputs + 2 : c.lines + 2) << c.lines << " " << c.outputs;
    BatchRecord read = readBatchRecord(fs, kRecord, nullptr);
    EXPECT_EQ(recordedFile(read, "1:2/p0.html")->settings, (c.lines - 1) / c.outputs * c.outputs)
        << "the last record of each page stays";
    EXPECT_NE(recordedFile(read, "1:2/new.html"), nullptr);
    EXPECT_EQ(fs.files().size(), 1u) << "no temporary left";
  }
}

// The output folder removed and made again before each build (`rm -rf out`): each build's
// records are of new keys, and those of the folder before are gone. They count for nothing, so
// the file is written anew once most of it is gone, and stays a few times its pages long.
TEST(BatchRecord, RecordsOfFilesGoneDoNotKeepALongFileFromBeingWrittenAnew) {
  MemoryFileSystem fs;
  const size_t pages = 600;
  size_t longest = 0;
  for (uint64_t folder = 1; folder <= 8; ++folder) {
    runRecording(fs, [&](BatchRecord* record) {
      for (size_t i = 0; i < pages; ++i) {
        std::string name = "/p" + std::to_string(i) + ".html";
        std::string key = "1:" + std::to_string(folder) + name;
        // A run says it is about to make a page before it records it, from the second build
        // on (the first has nothing to say it of).
        if (folder % 2 == 0) recordPending(record, key, "site.batch");
        recordWritten(record, key, page(folder, i), "/site/out" + name, "site.batch",
                      "pages/*.html");
      }
    });
    std::string text = fileText(fs);
    longest = std::max(longest, static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  }
  EXPECT_LE(longest, 4 * pages + 2);
  BatchRecord read = readBatchRecord(fs, kRecord, nullptr);
  EXPECT_NE(recordedFile(read, "1:8/p0.html"), nullptr);
  EXPECT_EQ(recordedFile(read, "1:7/p0.html"), nullptr);
}

// A run that wrote its record anew appends what it records after that (a watch's rounds), and
// does not write the whole file again each time.
TEST(BatchRecord, ARunThatWroteItsRecordAnewAppendsAfterThat) {
  MemoryFileSystem fs;
  fs.addFile(kRecord, std::string(kBatchRecordHeader) + turnsOfLines(1100, 10));
  BatchRecord record = readBatchRecord(fs, kRecord, nullptr);
  std::string reason;
  recordWritten(&record, "1:2/new.html", page(0xe, 1), "/site/new.html", "site.batch", "");
  ASSERT_TRUE(writeBatchRecord(fs, &record, &reason)) << reason;
  FileStatus status;
  ASSERT_TRUE(fs.stat(kRecord, &status, nullptr));
  FileIdentity rewritten = status.identity;
  std::string text = fileText(fs);
  recordWritten(&record, "1:2/new.html", page(0xf, 2), "/site/new.html", "site.batch", "");
  ASSERT_TRUE(writeBatchRecord(fs, &record, &reason)) << reason;
  ASSERT_TRUE(fs.stat(kRecord, &status, nullptr));
  EXPECT_EQ(status.identity, rewritten);
  EXPECT_EQ(fileText(fs).compare(0, text.size(), text), 0) << "appended";
}

TEST(BatchRecord, ARewriteKeepsWhatAnotherRunAppendedMeanwhile) {
  MemoryFileSystem fs;
  fs.addFile(kRecord, std::string(kBatchRecordHeader) + turnsOfLines(1100, 2));
  BatchRecord record = readBatchRecord(fs, kRecord, nullptr);
  recordWritten(&record, "1:2/p0.html", page(0xe, 3), "/site/p0.html", "site.batch",
                "pages/*.html");
  BatchRecord other;
  recordWritten(&other, "1:2/other.html", page(0xf, 4), "/site/other.html", "site.batch",
                "pages/*.html");
  std::string reason;
  ASSERT_TRUE(fs.appendToFile(kRecord, "", other.appended, &reason));
  ASSERT_TRUE(writeBatchRecord(fs, &record, &reason)) << reason;
  BatchRecord read = readBatchRecord(fs, kRecord, nullptr);
  EXPECT_EQ(recordedFile(read, "1:2/p0.html")->settings, 0xeu);
  EXPECT_EQ(recordedFile(read, "1:2/p1.html")->settings, 1099u);
  EXPECT_EQ(recordedFile(read, "1:2/other.html")->settings, 0xfu);
  std::string text = fileText(fs);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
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
  const Case cases[] = {
      {&empty, "", "33ffe54af9396877"},    {&page, "", "4caf5209ea9ac60b"},
      {&page, "site", "4d22640c2ff152e6"}, {&copy, "", "671f1ddb0ca03307"},
      {&longer, "", "16423719aaa97425"},
  };
  for (const Case& c : cases) {
    char hex[17];
    snprintf(hex, sizeof hex, "%016" PRIx64, settingsDigest(*c.settings, c.work));
    EXPECT_STREQ(hex, c.digest) << c.work;
  }
}
