/*
 * Follows the way from a list written with commas to file names: splitValues() cuts the list,
 * safeName() makes a name of one value, and safeNames() names several at once and keeps them
 * apart. safeName() sees a single value, so different values can share a name, as "c++" and "c--"
 * do; only safeNames() resolves that and warns about it.
 */
#include "lists/safe_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SplitValues, SplitsAtCommasAndDropsBlanksEmptiesAndRepeats) {
  EXPECT_EQ(splitValues("river, spring"), (std::vector<std::string>{"river", "spring"}));
  // The pieces are " a ", nothing, " b", "a " and a blank: trimmed, the empty ones go, and the
  // second a is a repeat. The order of first appearance stays.
  EXPECT_EQ(splitValues(" a ,, b,a , "), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(splitValues(""), std::vector<std::string>{});
  EXPECT_EQ(splitValues("old town"), std::vector<std::string>{"old town"});
}

// A run of characters that cannot stay becomes one '-', and none is left at either end, so " & "
// gives a single one and "--x--" gives x. When nothing is left the name is "_". Windows keeps con,
// nul and com1 for devices in any case, hence the added '_'; com10 and console are ordinary names.
TEST(SafeName, IsOneNameThatEverySystemTakes) {
  struct Case {
    std::string value;
    std::string name;
  } cases[] = {
      {"river", "river"},
      {"Old Town", "Old-Town"},
      {"Rock &amp; Roll", "Rock-Roll"},  // references decoded first
      {"a/b\\c", "a-b-c"},
      {"../etc/passwd", "etc-passwd"},
      {"..", "_"},
      {"", "_"},
      {"///", "_"},
      {"tab\there\nand\x01"
       "control",
       "tab-here-and-control"},
      {"c++", "c"},
      {"--x--", "x"},
      {"caf\xc3\xa9 cr\xc3\xa8me", "caf\xc3\xa9-cr\xc3\xa8me"},  // UTF-8 kept
      {"bad\xff\xfe"
       "bytes",
       "bad-bytes"},  // no UTF-8: gone
      {"\xe6\x97\x85\xe8\xa1\x8c", "\xe6\x97\x85\xe8\xa1\x8c"},
      {"con", "con_"},
      {"NUL", "NUL_"},
      {"Com1", "Com1_"},
      {"com10", "com10"},
      {"console", "console"},
      {"a:b*c?d\"e<f>g|h", "a-b-c-d-e-f-g-h"},
  };
  for (const Case& c : cases) EXPECT_EQ(safeName(c.value), c.name) << c.value;
}

TEST(SafeName, CutsALongValueAtACharacterAndKeepsItApart) {
  std::string long1(1000, 'a'), long2 = std::string(999, 'a') + "b";
  std::string name1 = safeName(long1), name2 = safeName(long2);
  // The first 64 bytes, a '-' and 8 more characters. The two values differ only in their last
  // byte, far past the cut, so those 8 must depend on the whole value.
  EXPECT_EQ(name1.size(), 64u + 1 + 8);
  EXPECT_EQ(name1.substr(0, 64), std::string(64, 'a'));
  EXPECT_NE(name1, name2);
  // A two-byte character that would run past the limit is left out whole.
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "\xc3\xa9";
  std::string name = safeName(accents);
  EXPECT_EQ(name.substr(0, 64), accents.substr(0, 64));
  EXPECT_EQ(name[64], '-');
  // The x takes one byte and 31 accents take 62, which makes 63. The next accent would end at byte
  // 65, so the cut comes earlier and the '-' stands at index 63.
  std::string odd = "x" + accents;
  EXPECT_EQ(safeName(odd).substr(0, 64), odd.substr(0, 63) + "-");
}

TEST(SafeNames, TellsApartValuesThatACaseBlindSystemTakesForOne) {
  std::vector<std::string> warnings;
  // Names come back in the order of the values. The first of a clash keeps its name and the later
  // one gets "-2", with its own case kept. The accented pair shows that case is ignored beyond
  // ASCII too.
  std::vector<std::string> names = safeNames(
      {"Alps", "alps", "c++", "c--", "\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "x"}, &warnings);
  EXPECT_EQ(names, (std::vector<std::string>{"Alps", "alps-2", "c", "c-2", "\xc3\x89t\xc3\xa9",
                                             "\xc3\xa9t\xc3\xa9-2", "x"}));
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("'Alps' and 'alps'"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("'c++' and 'c--'"), std::string::npos) << warnings[1];
}
