/*
 * Checks that text written as a tab-led record field reads back unchanged, both as a copy and as a
 * view, and that malformed escapes are refused by both readers.
 */
#include "text/record_fields.h"

#include <gtest/gtest.h>

#include <string>

// The text "%25" shows why a percent sign must itself be escaped: written as it is, it would read
// back as "%".
TEST(RecordFields, EveryTextComesBackAsItWasAndStaysOnOneField) {
  const std::string texts[] = {
      "",    "plain/name.html",           "a\tb",         "line\nend\r", "100%",
      "%25", std::string("nul\0byte", 8), "\xe9t\xc3\xa9"};
  for (const std::string& text : texts) {
    std::string line;
    appendRecordField(text, &line);
    ASSERT_EQ(line[0], '\t');
    std::string_view field = std::string_view(line).substr(1);
    EXPECT_EQ(field.find_first_of("\t\r\n"), std::string_view::npos) << text;
    std::string back;
    ASSERT_TRUE(recordFieldText(field, &back)) << text;
    EXPECT_EQ(back, text);
    // A deque keeps its strings in place as it grows at the end, so views into earlier decoded
    // copies stay valid.
    std::deque<std::string> decoded;
    std::string_view view;
    ASSERT_TRUE(recordFieldView(field, &decoded, &view));
    EXPECT_EQ(view, text);
    // A field without escapes is its own view; only escapes keep a decoded copy.
    EXPECT_EQ(decoded.size(), field.find('%') == std::string_view::npos ? 0u : 1u);
  }
}

// Lower-case "%0a" is refused too, not read as a line feed.
TEST(RecordFields, DamagedEscapesAreNoText) {
  for (const char* field : {"%", "%2", "ab%zz", "%0a", "end%"}) {
    std::string text;
    EXPECT_FALSE(recordFieldText(field, &text)) << field;
    std::deque<std::string> decoded;
    std::string_view view;
    EXPECT_FALSE(recordFieldView(field, &decoded, &view)) << field;
  }
}
