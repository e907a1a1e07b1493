/*
 * Checks FlatTable through its public calls: set and find across growth, the order of its records,
 * lookups from several threads, and emplace and erase with a key type that brings its own hash.
 * The tests use thousands of entries, so that lookups are also checked after the table has had to
 * grow.
 */
#include "text/flat_table.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>
#include <vector>

TEST(FlatTable, FindsEveryNameSetThroughGrowthAndTheLastValueWins) {
  FlatTable<std::string_view, uint64_t> table;
  EXPECT_EQ(table.find("a.html"), nullptr);  // empty: nothing to find
  // The keys are views, so their strings must stay put: a deque's push_back moves no element,
  // where a growing vector would move short strings along with their characters.
  std::deque<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    names.push_back("out\\page" + std::to_string(i) + ".html");
    table.set(names.back(), static_cast<uint64_t>(i));
  }
  // Replaces the value 7 in place: the size stays 5000 and the record keeps its position.
  table.set(names[7], 70);
  ASSERT_EQ(table.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    const uint64_t* value = table.find(names[static_cast<size_t>(i)]);
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*value, i == 7 ? 70u : static_cast<uint64_t>(i));
  }
  // Near misses: the empty name, one past the last, one without its folder, one short of its final
  // letter.
  for (const char* absent : {"", "out\\page5000.html", "page1.html", "out\\page1.htm"}) {
    EXPECT_EQ(table.find(absent), nullptr) << absent;
  }
  // In the order the names came first.
  EXPECT_EQ(table.records()[7].name, "out\\page7.html");
  EXPECT_EQ(table.records()[4999].name, "out\\page4999.html");
}

TEST(FlatTable, TakesLookupsFromManyThreadsAtOnce) {
  FlatTable<std::string_view, uint64_t> table;
  table.reserve(1000);
  std::deque<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    names.push_back(std::to_string(i));
    table.set(names.back(), static_cast<uint64_t>(i) * 3);
  }
  std::vector<std::thread> readers;
  // Each thread counts in its own element, read only after the joins, so no lock is needed;
  // nothing writes to the table meanwhile.
  std::vector<int> found(4, 0);
  for (size_t r = 0; r < found.size(); ++r) {
    readers.emplace_back([&, r] {
      for (const std::string& name : names) {
        const uint64_t* value = table.find(name);
        if (value && *value == std::stoull(name) * 3) ++found[r];
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (int count : found) EXPECT_EQ(count, 1000);
}

// The first entry of a key stays with emplace; an erased key is found no more, and may be
// added again; keys other than names take a hash of their own.
TEST(FlatTable, KeepsTheFirstEntryOfAKeyAndForgetsAnErasedOne) {
  struct Pair {
    int a, b;
    bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
  };
  struct PairHash {
    // As b stays below 7, no two keys here share a hash: {5, 5} gives 160, {6, 6} gives 192.
    size_t operator()(const Pair& p) const { return static_cast<size_t>(p.a * 31 + p.b); }
  };
  using Table = FlatTable<Pair, int, PairHash>;
  Table table;
  for (int i = 0; i < 3000; ++i) {
    EXPECT_TRUE(table.emplace(Pair{i, i % 7}, i).second);
  }
  // 5 % 7 is 5, so the loop already added this key as entry 5: emplace returns that index with
  // false and drops the 99.
  std::pair<uint32_t, bool> again = table.emplace(Pair{5, 5}, 99);
  EXPECT_FALSE(again.second);
  EXPECT_EQ(again.first, 5u);
  EXPECT_EQ(*table.find(Pair{5, 5}), 5);
  table.erase(Pair{5, 5});
  EXPECT_EQ(table.find(Pair{5, 5}), nullptr);
  EXPECT_EQ(table.indexOf(Pair{5, 5}), Table::kNone);
  // Past the erased slot, the others are found, through growth too.
  for (int i = 3000; i < 6000; ++i) table.emplace(Pair{i, i % 7}, i);
  for (int i = 0; i < 6000; ++i) {
    if (i == 5) continue;
    ASSERT_NE(table.find(Pair{i, i % 7}), nullptr) << i;
    EXPECT_EQ(*table.find(Pair{i, i % 7}), i);
  }
  // True shows that the key counts as new, and 50 that the erased value 5 does not come back.
  EXPECT_TRUE(table.emplace(Pair{5, 5}, 50).second);
  EXPECT_EQ(*table.find(Pair{5, 5}), 50);
}
