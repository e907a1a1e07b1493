#include "template/body_tags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The body of `text` as the renderer cuts it out, or "(no opening tag)", "(no closing tag)".
std::string bodyOf(const char* text) {
  const char* start = findBodyStart(text);
  if (!start) return "(no opening tag)";
  const char* end = findBodyEnd(text);
  if (!end) return "(no closing tag)";
  return end >= start ? std::string(start, end) : std::string(start);
}

}  // namespace

TEST(BodyTags, ExactFormsComeFirstAsTheyAlwaysDid) {
  struct Case {
    const char* text;
    const char* body;
  } cases[] = {
      {"<html><body>plain</body></html>", "plain"},
      {"<HTML><BODY>upper</BODY></HTML>", "upper"},
      {"<BODY>mixed pair</body>", "mixed pair"},
      // An exact tag wins over an earlier one with attributes, and the first of each is taken.
      {"<body class=\"x\">no<body>yes</body>not</body>", "yes"},
      {"</body> before <body>to the end", "to the end"},
      {"<body></body>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.text), c.body) << c.text;
}

TEST(BodyTags, FallBackToAnyLetterCaseAndAttributes) {
  struct Case {
    const char* text;
    const char* body;
  } cases[] = {
      {"<body class=\"page\">classes</body>", "classes"},
      {"<BODY\n  BGCOLOR=\"#FFFFFF\"\n  TEXT=\"#000000\">old style</BODY>", "old style"},
      {"<Body>title case</Body>", "title case"},
      {"<body\tid=x>tab</body>", "tab"},
      {"<BODY\r\nLINK=blue>crlf</BODY>", "crlf"},
      {"<body onload=\"if (a > b) go()\">quoted</body>", "quoted"},
      {"<body data-x='>'>single quotes</body>", "single quotes"},
      {"<body lang=en>closed in <em>mixed</em> case</Body>", "closed in <em>mixed</em> case"},
      {"<bodyguard>not a body</bodyguard><body id=1>real</body>", "real"},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.text), c.body) << c.text;
}

TEST(BodyTags, ReportWhatIsMissing) {
  EXPECT_EQ(bodyOf("no body at all"), "(no opening tag)");
  EXPECT_EQ(bodyOf("<bodyx>name goes on</body>"), "(no opening tag)");
  EXPECT_EQ(bodyOf("<body class=\"never closed"), "(no opening tag)");
  EXPECT_EQ(bodyOf("<body>no end"), "(no closing tag)");
  EXPECT_EQ(bodyOf("<body>ends at </bodyx>"), "(no closing tag)");
}
