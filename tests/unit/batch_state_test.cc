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
    EXPECT_EQ(settingsDigest(*c.settings, c.work), c.digest) << c.work;
  }
}
