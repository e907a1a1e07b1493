#include "driver/batch_state.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/memory_file_system.h"

TEST(SettingsDigest, DiffersForEverySettingThatChangesTheOutput) {
  Settings base;
  base.inputPath = "page.tpl";
  base.outputPath = "a.html";
  base.contentFiles["main"] = "a.txt";
  std::set<std::string> digests = {settingsDigest(base, "")};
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

TEST(BatchState, IsWrittenOnlyWhenChangedAndReadBack) {
  MemoryFileSystem fs;
  BatchState state = readBatchState(fs);
  EXPECT_TRUE(state.digests.empty());
  recordDigest(&state, "a.html", "0123456789abcdef");
  recordDigest(&state, "with blank.html", "fedcba9876543210");
  recordDigest(&state, "line\nfeed.html", "fedcba9876543210");  // no line can hold it
  std::string reason;
  ASSERT_TRUE(writeBatchState(fs, state, &reason)) << reason;
  BatchState read = readBatchState(fs);
  EXPECT_EQ(read.digests.size(), 2u);
  EXPECT_FALSE(settingsChangedSince(read, "a.html", "0123456789abcdef"));
  EXPECT_TRUE(settingsChangedSince(read, "a.html", "0000000000000000"));
  EXPECT_TRUE(settingsChangedSince(read, "with blank.html", "0000000000000000"));
  // A page with nothing recorded is dated by its files alone.
  EXPECT_FALSE(settingsChangedSince(read, "other.html", "0000000000000000"));
  // The same digest again changes nothing, and nothing is written.
  recordDigest(&read, "a.html", "0123456789abcdef");
  EXPECT_FALSE(read.changed);
  fs.putFailure = "no room";
  EXPECT_TRUE(writeBatchState(fs, read, &reason));
  read.changed = true;
  EXPECT_FALSE(writeBatchState(fs, read, &reason));
  EXPECT_NE(reason.find("no room"), std::string::npos) << reason;
}
