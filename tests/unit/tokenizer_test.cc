#include "html/tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tags of `text`, one word each: "a[href=x]", "/a" for an end tag, "br/" when
// self-closing, "svg^" for an SVG or MathML element, "style{TEXT}" for an element's text
// that holds no markup; "!N" at the end when the text ends inside the tag at offset N.
std::string tagsOf(const std::string& text) {
  HtmlTokenizer tokenizer(text.data(), text.size());
  HtmlTag tag;
  std::string out;
  while (tokenizer.next(&tag)) {
    if (!out.empty()) out += ' ';
    if (tag.closing) out += '/';
    out += tokenizer.lowerCase(tag.name);
    if (tag.foreign) out += '^';
    for (const HtmlAttribute& a : tag.attributes) {
      out += '[' + text.substr(a.name.begin, a.name.size()) + '=' +
             text.substr(a.value.begin, a.value.size()) + ']';
    }
    if (tag.selfClosing) out += '/';
    if (tag.holdsText) out += '{' + text.substr(tag.text.begin, tag.text.size()) + '}';
  }
  if (tokenizer.endInsideTag() != std::string::npos) {
    out += " !" + std::to_string(tokenizer.endInsideTag());
  }
  return out;
}

struct Case {
  const char* text;
  const char* tags;
};

}  // namespace

TEST(HtmlTokenizer, ReadsAttributesInEveryForm) {
  Case cases[] = {
      {"<a href=\"x y\">", "a[href=x y]"},
      {"<a href='x \"y\"'>", "a[href=x \"y\"]"},
      {"<a href=x>", "a[href=x]"},
      {"<a href = x >", "a[href=x]"},
      {"<A HREF=X>", "a[HREF=X]"},
      {"<a href>", "a[href=]"},
      {"<a href=>", "a[href=]"},
      {"<a href=x/>", "a[href=x/]"},  // an unquoted value takes the '/'
      {"<a href=\"x\"/>", "a[href=x]/"},
      {"<br/>", "br/"},
      {"<br / >", "br"},  // a '/' not right before the '>' is passed over
      {"<a/href=x>", "a[href=x]"},
      {"<a href=x href=y>", "a[href=x][href=y]"},  // both kept: the reader takes the first
      {"<a =x>", "a[=x=]"},                        // a name may begin with '='
      {"<a b=\"1\"c=2>", "a[b=1][c=2]"},           // no blank needed after a quote
      {"<a title=it's>", "a[title=it's]"},
      {"<a x=\"a>b\">", "a[x=a>b]"},
      {"<a\tb\n=\r\nc\f>", "a[b=c]"},
      {"<p<a>", "p<a"},  // '<' is a byte of a name
      {"</a x=1>", "/a[x=1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(tagsOf(c.text), c.tags) << c.text;
}

TEST(HtmlTokenizer, PassesOverCommentsDeclarationsAndText) {
  Case cases[] = {
      {"<!-- <a href=x> --><b>", "b"},
      {"<!--><b>", "b"},
      {"<!---><b>", "b"},
      {"<!-- x --!><b>", "b"},
      {"<!-- x -- y --><b>", "b"},
      {"<!-- a --- b ---><b>", "b"},
      {"<!-- never closed <a>", ""},
      {"<!DOCTYPE html PUBLIC \"a\"><b>", "b"},
      {"<?xml version=\"1.0\"?><b>", "b"},
      {"</1 <a>><b>", "b"},  // a bogus comment ends at the first '>'
      {"</><b>", "b"},
      {"a < b <3 <b>", "b"},
      {"<![CDATA[ <a> ]]><b>", "b"},  // in HTML a bogus comment, up to the first '>'
      {"x</", ""},
      {"x<", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tagsOf(c.text), c.tags) << c.text;
}

TEST(HtmlTokenizer, ElementsWhoseTextHoldsNoMarkup) {
  Case cases[] = {
      {"<title>a <b> c</title><i>", "title{a <b> c} /title i"},
      {"<textarea><a href=x></textarea>", "textarea{<a href=x>} /textarea"},
      {"<style>p{} </styles> </STYLE ><i>", "style{p{} </styles> } /style i"},
      {"<xmp><a></xmp>", "xmp{<a>} /xmp"},
      {"<iframe><a></iframe>", "iframe{<a>} /iframe"},
      {"<noembed><a></noembed><noframes><b></noframes>",
       "noembed{<a>} /noembed noframes{<b>} /noframes"},
      {"<plaintext><a></plaintext>", "plaintext{<a></plaintext>}"},
      {"<style>never closed <a>", "style{never closed <a>}"},
      {"<style>a</style", "style{a</style}"},  // "</style" at the end ends nothing
      {"<title>a</title x=\"1", "title{a} !8"},
      // A noscript element is read as markup, as a browser without scripts reads it.
      {"<noscript><a href=x></noscript>", "noscript a[href=x] /noscript"},
  };
  for (const Case& c : cases) EXPECT_EQ(tagsOf(c.text), c.tags) << c.text;
}

TEST(HtmlTokenizer, ScriptsEndAsABrowserEndsThem) {
  Case cases[] = {
      {"<script>if (a<b) w('<a>')</script><i>", "script{if (a<b) w('<a>')} /script i"},
      {"<script>x</scripts></script>", "script{x</scripts>} /script"},
      // Inside "<!--" an end tag still ends the script...
      {"<script><!-- x </script><i>", "script{<!-- x } /script i"},
      // ...but after "<script" in there only "</script" and then "-->" leave.
      {"<script><!--<script></script>--></script><i>",
       "script{<!--<script></script>-->} /script i"},
      {"<script><!--<script></script></script><i>", "script{<!--<script></script>} /script i"},
      {"<script><!--<scripts></script><i>", "script{<!--<scripts>} /script i"},
      {"<script><!--><script></script><i>", "script{<!--><script>} /script i"},
      {"<script><!-- --><script></script><i>", "script{<!-- --><script>} /script i"},
      {"<SCRIPT>a</Script\n><i>", "script{a} /script i"},
  };
  for (const Case& c : cases) EXPECT_EQ(tagsOf(c.text), c.tags) << c.text;
}

TEST(HtmlTokenizer, KnowsSvgAndMathMl) {
  Case cases[] = {
      // In SVG a title or a style holds markup, and CDATA sections are read.
      {"<svg><title>a<i>b</i></title><style>x</style></svg><p>",
       "svg^ title^ i /i /title style^ /style /svg p"},
      {"<svg><![CDATA[ <a> ]]><b></svg>", "svg^ b /svg"},  // <b> breaks out of SVG
      {"<svg><![CDATA[ <a> ]]><g></svg>", "svg^ g^ /svg"},
      {"<svg/><title>x</title>", "svg^/ title{x} /title"},
      // At an integration point the content is HTML again.
      {"<svg><foreignObject><style>a</style></foreignObject><title>t</title></svg>",
       "svg^ foreignobject^ style{a} /style /foreignobject title^ /title /svg"},
      {"<math><mi><title>x</title></mi><mo>", "math^ mi^ title{x} /title /mi mo^"},
      {"<math><annotation-xml encoding=\"text/html\"><style>a</style>",
       "math^ annotation-xml^[encoding=text/html] style{a} /style"},
      {"<math><annotation-xml><svg><title>a", "math^ annotation-xml^ svg^ title^"},
      // An HTML element breaks out; a font only with its presentational attributes.
      {"<svg><p><title>x</title>", "svg^ p title{x} /title"},
      {"<svg><font><title>x", "svg^ font^ title^"},
      {"<svg><font color=red><title>x</title>", "svg^ font[color=red] title{x} /title"},
      {"<svg><g></p><title>x</title>", "svg^ g^ /p title{x} /title"},
  };
  for (const Case& c : cases) EXPECT_EQ(tagsOf(c.text), c.tags) << c.text;
}

TEST(HtmlTokenizer, ATagCutShortIsNoTag) {
  Case cases[] = {
      {"<a href=x", " !0"}, {"<b><a href=\"x>", "b !3"}, {"<b><a", "b !3"},
      {"<b></a ", "b !3"},  {"<b><a/", "b !3"},
  };
  for (const Case& c : cases) EXPECT_EQ(tagsOf(c.text), std::string(c.tags)) << c.text;
}

TEST(HtmlTokenizer, TagsSitWhereTheyAreWritten) {
  std::string text = "ab<a href=\"x\">cd</a>";
  HtmlTokenizer tokenizer(text.data(), text.size());
  HtmlTag tag;
  ASSERT_TRUE(tokenizer.next(&tag));
  EXPECT_EQ(tag.begin, 2u);
  EXPECT_EQ(tag.end, 14u);
  ASSERT_EQ(tag.attributes.size(), 1u);
  EXPECT_EQ(tag.attributes[0].value.begin, 11u);
  EXPECT_TRUE(tokenizer.nameIs(tag.name, "a"));
  ASSERT_TRUE(tokenizer.next(&tag));
  EXPECT_EQ(tag.begin, 16u);
  EXPECT_TRUE(tag.closing);
  EXPECT_FALSE(tokenizer.next(&tag));
}

TEST(HtmlTokenizer, LargeInputsCostOnePass) {
  // A 1 MB value, 100,000 tags, and a megabyte of '<' and '-' that begin nothing.
  std::string big = "<a href=\"" + std::string(1 << 20, 'x') + "\"><b>";
  EXPECT_EQ(tagsOf(big), "a[href=" + std::string(1 << 20, 'x') + "] b");
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "<a href=x>";
  HtmlTokenizer tokenizer(many.data(), many.size());
  HtmlTag tag;
  size_t count = 0;
  while (tokenizer.next(&tag)) ++count;
  EXPECT_EQ(count, 100000u);
  std::string noise = "<!--" + std::string(1 << 20, '-') + "<script>" + std::string(1 << 20, '<');
  EXPECT_EQ(tagsOf(noise), "");
}
