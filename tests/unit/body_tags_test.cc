#include "template/body_tags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The body of `text` as the renderer cuts it out, "(no opening tag)", or "(ENCODING)".
std::string bodyOf(const std::string& text) {
  BodyCut cut = findBody(text.c_str(), text.size());
  if (cut.encoding) return std::string("(") + cut.encoding + ")";
  if (!cut.start) return "(no opening tag)";
  return std::string(cut.start, cut.end);
}

struct Case {
  const char* text;
  const char* body;
};

}  // namespace

TEST(BodyTags, ExactFormsComeFirstAsTheyAlwaysDid) {
  Case cases[] = {
      {"<html><body>plain</body></html>", "plain"},
      {"<HTML><BODY>upper</BODY></HTML>", "upper"},
      {"<BODY>mixed pair</body>", "mixed pair"},
      // Of two exact forms the lower-case one wins, opening and closing alike.
      {"<BODY>x<body>lower open wins</BODY> and lower close</body>",
       "lower open wins</BODY> and lower close"},
      {"</body> before <body>to the end", "to the end"},
      {"<body></body>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.text), c.body) << c.text;
}

TEST(BodyTags, FallBackToAnyLetterCaseAndAttributes) {
  Case cases[] = {
      {"<body class=\"page\">classes</body>", "classes"},
      {"<BODY\n  BGCOLOR=\"#FFFFFF\"\n  TEXT=\"#000000\">old style</BODY>", "old style"},
      {"<Body>title case</Body>", "title case"},
      {"<body\tid=x>tab</body>", "tab"},
      {"<BODY\r\nLINK=blue>crlf</BODY>", "crlf"},
      {"<body onload=\"if (a > b) go()\">quoted</body>", "quoted"},
      {"<body data-x='>'>single quotes</body>", "single quotes"},
      {"<body lang=en>closed in <em>mixed</em> case</Body>", "closed in <em>mixed</em> case"},
      {"<bodyguard>not a body</bodyguard><body id=1>real</body>", "real"},
      // A quote inside an unquoted value quotes nothing.
      {"<body title=it's>apostrophe</body>", "apostrophe"},
      {"<body/>self-closing</body>", "self-closing"},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.text), c.body) << c.text;
}

TEST(BodyTags, TheFirstOpeningTagIsTheBodyAsABrowserTakesIt) {
  Case cases[] = {
      // A later exact tag does not win over an earlier one with attributes.
      {"<BODY class=x>no<BODY>yes", "no<BODY>yes"},
      {"<body class=\"x\">no<body>yes</body>not</body>", "no<body>yes"},
      // Comments, declarations and the text of scripts, styles and titles hold no tags.
      {"<!-- <body>comment --><body>real</body>", "real"},
      {"<!DOCTYPE html><?xml version='1.0'?><body>after declarations</body>", "after declarations"},
      {"<head><title>The <body> tag</title></head><body>real</body>", "real"},
      {"<script>document.write('<body>')</script><body>real</body>", "real"},
      {"<STYLE>p:before { content: '<body>' }</Style ><body>real</body>", "real"},
      {"<!--><body>empty comment</body>", "empty comment"},
      {"<!---><body>empty comment</body>", "empty comment"},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.text), c.body) << c.text;
}

TEST(BodyTags, TheClosingTagIsTheFirstAfterTheOpeningOne) {
  Case cases[] = {
      // Blanks and line ends before the '>', as some generators write it.
      {"<BODY\n>docbook</BODY\n></HTML\n>", "docbook"},
      {"<body>spaced</body  \r\n>", "spaced"},
      {"<body>attributes on an end tag</body x=1>", "attributes on an end tag"},
      // In a script or a comment a closing tag closes nothing.
      {"<body><script>w('</body>')</script>after</body>", "<script>w('</body>')</script>after"},
      {"<body>a<!-- </body> -->b</body>", "a<!-- </body> -->b"},
      {"<body><textarea></body></textarea>c</body>", "<textarea></body></textarea>c"},
      // A closing tag before the opening one closes nothing.
      {"</body>x<body>a</body>b", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.text), c.body) << c.text;
}

// Each of these reads the body right only when the scan tells a name apart from its prefixes,
// ends an attribute without a value at the '>' right after it, and takes "<!--" for a comment
// that a '>' inside it does not end.
TEST(BodyTags, NamesAttributesAndCommentsEndWhereHtmlEndsThem) {
  Case cases[] = {
      // "b", "bo" and "bod" begin the name "body" but are other elements.
      {"<body>a <b>bold</b> c</body>", "a <b>bold</b> c"},
      {"<b>x</b><bo>y</bo><bod>z</bod><body>real</body>", "real"},
      {"<body>1<BOD>2</Bo>3</body>", "1<BOD>2</Bo>3"},
      // An attribute without a value, right before the '>' of its tag.
      {"<body itemscope>no value</body>", "no value"},
      {"<body class=x hidden>last without a value</body>", "last without a value"},
      {"<body><input disabled></body>after", "<input disabled>"},
      {"<body><option selected>a</option><input disabled\n></body>",
       "<option selected>a</option><input disabled\n>"},
      // A '>' inside a comment ends no comment (as it would end a declaration).
      {"<body>a<!-- x > y </body> -->b</body>", "a<!-- x > y </body> -->b"},
      {"<!-- a > <body> --><body>real</body>", "real"},
      {"<!-- > <body>only in a comment -->", "(no opening tag)"},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.text), c.body) << c.text;
}

TEST(BodyTags, ABodyWithoutAClosingTagRunsToTheEnd) {
  Case cases[] = {
      {"<body>no end", "no end"},
      {"<body>to the end\n", "to the end\n"},
      // Less a closing </html> and the blanks before it.
      {"<html><body><p>text</p>\n\n</html>\n", "<p>text</p>"},
      {"<HTML><BODY>upper\r\n</HTML\n>", "upper"},
      {"<body>a</html><!-- after -->\n", "a"},
      // A tag the file ends inside is no tag: "</body" without its '>' closes nothing.
      {"<body>cut short</body", "cut short"},
      {"<body>cut short</body  ", "cut short"},
      {"<body>ends at </bodyx>", "ends at </bodyx>"},
      // A script or a comment that is never closed runs to the end.
      {"<body>a<script>never closed</body>", "a<script>never closed</body>"},
      {"<body>a<!-- never closed </body>", "a<!-- never closed </body>"},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.text), c.body) << c.text;
}

TEST(BodyTags, NoOpeningTagIsNoBody) {
  Case cases[] = {
      {"no body at all", "(no opening tag)"},
      {"<bodyx>name goes on</body>", "(no opening tag)"},
      {"<body class=\"never closed", "(no opening tag)"},
      {"<!-- <body> --> only in a comment", "(no opening tag)"},
      {"<body", "(no opening tag)"},
      {"", "(no opening tag)"},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.text), c.body) << c.text;
}

TEST(BodyTags, WideEncodingsAreNamed) {
  using namespace std::string_literals;
  Case cases[] = {
      {"\xff\xfe<\0b\0o\0d\0y\0>\0", "(UTF-16, little-endian)"},
      {"\xfe\xff\0<\0b\0o\0d\0y\0>", "(UTF-16, big-endian)"},
      {"\xff\xfe\0\0<\0\0\0", "(UTF-32, little-endian)"},
      {"\0\0\xfe\xff\0\0\0<", "(UTF-32, big-endian)"},
  };
  const size_t sizes[] = {14, 14, 8, 8};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(bodyOf(std::string(cases[i].text, sizes[i])), cases[i].body) << i;
  }
  // UTF-8, with or without its byte-order mark, is read as it is.
  EXPECT_EQ(bodyOf("\xef\xbb\xbf<body>caf\xc3\xa9</body>"), "caf\xc3\xa9");
  EXPECT_EQ(bodyOf("\xfe<body>a lone byte</body>"s), "a lone byte");
}
