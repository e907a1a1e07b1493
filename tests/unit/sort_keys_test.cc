#include "lists/sort_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(SortKeys, NumbersAsNumbersAndEverythingElseByItsBytes) {
  // In the order they sort: numbers first, by value; then text, byte for byte (ISO dates among
  // it, in their order; a date that is no date, and blanks, sort as text and never fail).
  std::vector<std::string> sorted{"-3",
                                  "-2.5",
                                  "0",
                                  "1",
                                  "2",
                                  "9",
                                  "10",
                                  "10.5",
                                  "100",
                                  "",
                                  " 1",
                                  "1.",
                                  "2024-03-02",
                                  "2024-12-01",
                                  "2025-01-12",
                                  "31.12.2024",
                                  "Zebra",
                                  "apple",
                                  "\xc3\xa9t\xc3\xa9"};
  std::vector<SortKey> keys;
  for (const std::string& value : sorted) keys.push_back(sortKeyOf(&value));
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      int order = compareKeys(keys[i], keys[j]);
      int expected = i < j ? -1 : i == j ? 0 : 1;
      EXPECT_EQ((order > 0) - (order < 0), expected) << sorted[i] << " and " << sorted[j];
    }
  }
  EXPECT_EQ(sortKeyOf(nullptr).text, nullptr);
  std::string one = "1", oneZero = "1.0";
  EXPECT_EQ(compareKeys(sortKeyOf(&one), sortKeyOf(&oneZero)), 0);
}
