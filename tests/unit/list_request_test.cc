/*
 * Parses the argument of a list tag into a ListRequest and checks the fields, the exact error
 * texts and the key made from a request. The pattern comes first and the options follow, parted by
 * blanks. setKey is tested on parsed requests, so those checks rely on the parser having read the
 * options correctly.
 */
#include "lists/list_request.h"

#include <gtest/gtest.h>

// The two blanks after the pattern show that a run of blanks parts words like a single one.
TEST(ParseListRequest, ReadsThePatternAndEveryOption) {
  ListRequest spec;
  std::string error;
  ASSERT_TRUE(parseListRequest(
      "posts/*.html  sort=date reverse first=10 per=2 by=tags if=a unless=b others", &spec, &error))
      << error;
  EXPECT_EQ(spec.pattern, "posts/*.html");
  EXPECT_EQ(spec.sortKey, "date");
  EXPECT_TRUE(spec.reverse);
  EXPECT_EQ(spec.first, 10u);
  EXPECT_EQ(spec.per, 2u);
  EXPECT_EQ(spec.by, "tags");
  EXPECT_EQ(spec.ifName, "a");
  EXPECT_EQ(spec.unlessName, "b");
  EXPECT_TRUE(spec.others);
  ASSERT_TRUE(parseListRequest("*/** translations", &spec, &error));
  EXPECT_TRUE(spec.translations);
  ASSERT_TRUE(parseListRequest("p/*.html next", &spec, &error));
  EXPECT_EQ(spec.near, ListRequest::Near::Next);
}

// An error quotes the option as it was written, value included. "reverse" is a bare word, so
// "reverse=yes" is an unknown option and not a bad value. 12345678901 is made of digits alone but
// does not fit in 32 bits, and is refused like "x"; 0 is refused too.
TEST(ParseListRequest, RefusesWhatItCannotRead) {
  struct Case {
    const char* argument;
    const char* error;
  } cases[] = {
      {"", "a list needs the pattern of its pages' output paths"},
      {"   ", "a list needs the pattern of its pages' output paths"},
      {"a/*.html sorted=date", "unknown list option 'sorted=date'"},
      {"a/*.html reverse=yes", "unknown list option 'reverse=yes'"},
      {"a/*.html first=0", "list option 'first=0' needs a number of pages"},
      {"a/*.html per=x", "list option 'per=x' needs a number of pages"},
      {"a/*.html per=12345678901", "list option 'per=12345678901' needs a number of pages"},
      {"a/*.html sort=", "list option 'sort=' needs a meta-tag name"},
  };
  for (const Case& c : cases) {
    ListRequest spec;
    std::string error;
    EXPECT_FALSE(parseListRequest(c.argument, &spec, &error)) << c.argument;
    EXPECT_EQ(error, c.error) << c.argument;
  }
}

// "list.x" is among the rows because the "list." prefix is what counts, whatever follows it. Each
// of the four options that take a meta-tag name is tried.
TEST(ParseListRequest, RefusesToChooseOrSortByWhatListsGive) {
  // A list that lists itself by a value its own list gives would be a cycle.
  for (const char* option : {"sort=list.part", "by=list.value", "if=list.count", "unless=list.x"}) {
    ListRequest spec;
    std::string error;
    EXPECT_FALSE(parseListRequest(std::string("**.html ") + option, &spec, &error)) << option;
    EXPECT_NE(error.find("cycle"), std::string::npos) << error;
  }
}

// Requests with equal keys have the same pages in the same order, even if they show different
// parts of them. So first, per and next leave the key alone, while reverse and another sort name
// change it.
TEST(SetKey, TellsApartWhatChoosesOrOrdersThePagesAlone) {
  ListRequest a, b;
  std::string error;
  ASSERT_TRUE(parseListRequest("p/*.html sort=date first=3 per=2", &a, &error));
  ASSERT_TRUE(parseListRequest("p/*.html sort=date next", &b, &error));
  EXPECT_EQ(setKey(a), setKey(b));
  ASSERT_TRUE(parseListRequest("p/*.html sort=date reverse", &b, &error));
  EXPECT_NE(setKey(a), setKey(b));
  ASSERT_TRUE(parseListRequest("p/*.html sort=title", &b, &error));
  EXPECT_NE(setKey(a), setKey(b));
}
