/*
 * Checks which addresses findPageLinks takes from a page's HTML, where in the page each is
 * written, and which ids and base it finds. Most tests are tables: a page is scanned, valuesOf or
 * idsOf flattens the result into one string, and that is compared with the expected text. One
 * comparison so covers the values, their order and the absence of others. The remaining tests read
 * the result's fields directly, for offsets, the base, and very large, binary or cut-short pages.
 */
#include "links/page_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The size is passed along, so a NUL byte inside the page does not end it. Several tests read the
// result after the temporary page string is gone, so it has to own its text.
PageLinks linksOf(const std::string& page) { return findPageLinks(page.data(), page.size()); }

// The links of `page` as "element.attribute=value", joined by blanks ("style=" for a <style>
// element's).
std::string valuesOf(const std::string& page) {
  std::string out;
  for (const PageLink& link : linksOf(page).links) {
    if (!out.empty()) out += ' ';
    out += link.element + (link.attribute.empty() ? "" : "." + link.attribute) + '=' + link.value;
  }
  return out;
}

// Ids come in byte order, not page order, and each once: an icon written before Upper gives "Upper
// icon", and a repeated a gives "a".
std::string idsOf(const std::string& page) {
  std::string out;
  for (const std::string& id : linksOf(page).ids) out += (out.empty() ? "" : " ") + id;
  return out;
}

// `links` is in the form valuesOf returns; an empty string means that the page must give no link.
struct Case {
  const char* page;
  const char* links;
};

}  // namespace

TEST(PageLinks, TheAttributesThatHoldAddresses) {
  // Names come out in lower case and links in the order written. An attribute counts only on
  // elements where it holds an address: src does on img, but not on div or link. A ping value is a
  // list, so '/p1 /p2' gives two links.
  Case cases[] = {
      {"<a href=a.html>", "a.href=a.html"},
      {"<AREA HREF='a.html'>", "area.href=a.html"},
      {"<link rel=stylesheet href=s.css>", "link.href=s.css"},
      {"<img src=i.png longdesc=d.html>", "img.src=i.png img.longdesc=d.html"},
      {"<image src=i.png>", "image.src=i.png"},
      {"<script src=s.js></script>", "script.src=s.js"},
      {"<iframe src=f.html></iframe><frame src=g.html>", "iframe.src=f.html frame.src=g.html"},
      {"<video src=v.webm poster=p.png><source src=w.webm><track src=t.vtt></video>",
       "video.src=v.webm video.poster=p.png source.src=w.webm track.src=t.vtt"},
      {"<audio src=a.ogg><embed src=e.swf><object data=o.svg></object>",
       "audio.src=a.ogg embed.src=e.swf object.data=o.svg"},
      {"<form action=f><button formaction=b></button><input src=i.png formaction=c>",
       "form.action=f button.formaction=b input.src=i.png input.formaction=c"},
      {"<blockquote cite=c1></blockquote><q cite=c2></q><ins cite=c3><del cite=c4>",
       "blockquote.cite=c1 q.cite=c2 ins.cite=c3 del.cite=c4"},
      {"<html manifest=m.appcache><body background=b.png><table background=t.png>",
       "html.manifest=m.appcache body.background=b.png table.background=t.png"},
      {"<a href=a.html ping='/p1 /p2'>", "a.href=a.html a.ping=/p1 a.ping=/p2"},
      // Attributes that hold no address on these elements.
      {"<div href=a src=b><span data=c><img href=d action=e><link src=f>", ""},
      {"<a title=x.html rel=next>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(valuesOf(c.page), c.links) << c.page;
}

TEST(PageLinks, ValuesAsTheBrowserReadsThem) {
  // In an attribute, a reference without its semicolon stays text when '=' follows, so "&copy=2"
  // is kept while "&amp;" becomes '&'. A CR LF pair is read as one LF.
  Case cases[] = {
      {"<a href=\"a.html?x=1&amp;y=2\">", "a.href=a.html?x=1&y=2"},
      {"<a href=\"a.html?x=1&copy=2\">", "a.href=a.html?x=1&copy=2"},
      {"<a href=\"caf&eacute;.html\">", "a.href=caf\xc3\xa9.html"},
      {"<a href=\"&#x2F;x\">", "a.href=/x"},
      // The first of a repeated attribute counts, whatever its letter case.
      {"<a href=first.html HREF=second.html>", "a.href=first.html"},
      {"<a href=\"a\r\nb\">", "a.href=a\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(valuesOf(c.page), c.links) << c.page;
}

TEST(PageLinks, MarkupThatHoldsNoLinks) {
  // What these elements and comments hold is text, and the scan must pick up again after their
  // end, as real.html shows. The script's own src still counts. Outside SVG a CDATA section is
  // read as a comment that ends at the first '>', which here swallows the whole a tag.
  Case cases[] = {
      {"<!-- <a href=c.html> --><a href=real.html>", "a.href=real.html"},
      {"<script>document.write('<a href=\"s.html\">')</script>", ""},
      {"<script src=s.js>var a = '<img src=x.png>';</script>", "script.src=s.js"},
      {"<title><a href=t.html></title><textarea><a href=u.html></textarea>", ""},
      {"<xmp><a href=x.html></xmp><iframe><a href=y.html></iframe>", ""},
      {"<noscript><a href=n.html></noscript>", "a.href=n.html"},  // as read without scripts
      {"<style>/* url(c.png) */ a { content: 'url(s.png)' }</style>", ""},
      {"<![CDATA[<a href=x.html>]]>", ""},
      {"<p title='<a href=q.html>'>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(valuesOf(c.page), c.links) << c.page;
}

TEST(PageLinks, SrcsetRefreshAndStyles) {
  // A srcset gives one link per candidate, without its "1x" or "2x". A refresh counts only under
  // http-equiv, in either letter case, and only with a url part. A style attribute has its
  // references decoded before it is read as CSS, so &quot; works as a quote.
  Case cases[] = {
      {"<img srcset=\"a.png 1x, b.png 2x\">", "img.srcset=a.png img.srcset=b.png"},
      {"<picture><source srcset='s.webp'><img src=i.png></picture>",
       "source.srcset=s.webp img.src=i.png"},
      {"<link rel=preload as=image imagesrcset='a.png 1x, b.png 2x'>",
       "link.imagesrcset=a.png link.imagesrcset=b.png"},
      {"<meta http-equiv=Refresh content=\"0; url=next.html\">", "meta.content=next.html"},
      {"<meta http-equiv=refresh content=\"5\">", ""},
      {"<meta name=refresh content=\"0; url=next.html\">", ""},
      {"<div style=\"background: url(&quot;b.png&quot;)\">", "div.style=b.png"},
      {"<style>@import 'p.css'; a { background: url(bg.png) }</style>", "style=p.css style=bg.png"},
      {"<svg><rect fill=\"url(#g)\" stroke=red/><use href=\"#icon\"/>"
       "<image xlink:href=\"i.png\"/><style>a{fill:url(#h)}</style></svg>",
       "rect.fill=#g use.href=#icon image.xlink:href=i.png style=#h"},
      {"<div fill=\"url(#g)\">", ""},  // a presentation attribute only in SVG
      // In SVG a style element holds markup, and its sheet ends at its end tag.
      {"<svg><style>a{fill:url(#a)}</styles>b{fill:url(#b)}</style>c{fill:url(#c)}</svg>",
       "style=#a style=#b"},
      {"<svg><style>a{fill:url(#a)}</style>", "style=#a"},
  };
  for (const Case& c : cases) EXPECT_EQ(valuesOf(c.page), c.links) << c.page;
}

TEST(PageLinks, OffsetsPointAtTheValue) {
  // Gives five links, which the indexes below count on: one.html, a.png, &b.png, c&d.png and
  // e.png.
  std::string page =
      "<a href=\"one.html\">\n<img srcset=\"a.png 1x, &amp;b.png 2x\">\n"
      "<p style=\"x: url( 'c&amp;d.png' )\">\n<style>a{b:url(e.png)}</style>";
  PageLinks links = linksOf(page);
  ASSERT_EQ(links.links.size(), 5u);
  for (const PageLink& link : links.links) {
    // Each offset is where the address is written (a reference decoded into its first byte
    // points at its '&').
    std::string written = link.value[0] == '&' ? "&amp;" : link.value.substr(0, 1);
    // Compares only the start of each address, since the rest of a value may differ from the page:
    // "&b.png" is written "&amp;b.png", so there the five bytes of the reference are compared.
    EXPECT_EQ(page.compare(link.offset, written.size(), written), 0) << link.value;
  }
  EXPECT_EQ(links.links[0].offset, page.find("one.html"));
  EXPECT_EQ(links.links[2].offset, page.find("&amp;b.png"));
  // The offset skips the blank and the quote after "url(" and counts bytes of the page as written,
  // not of the decoded attribute.
  EXPECT_EQ(links.links[3].offset, page.find("c&amp;d"));
  EXPECT_EQ(links.links[3].value, "c&d.png");
  EXPECT_EQ(links.links[4].offset, page.find("e.png"));
  EXPECT_EQ(links.links[4].origin, LinkOrigin::StyleElement);
}

TEST(PageLinks, IdsAndAnchorNames) {
  // A name counts as an id only on an a element, which can give both its id and its name. The
  // div's name and the empty id are left out.
  EXPECT_EQ(idsOf("<h1 id=top-title><a name=sec1></a><a id=x name=y><div name=z><p id=''>"),
            "sec1 top-title x y");
  EXPECT_EQ(idsOf("<svg><g id=icon></g></svg><P ID=Upper>"), "Upper icon");
  EXPECT_EQ(idsOf("<b id=a id=b><i id=a>"), "a");
  EXPECT_EQ(idsOf("<!-- <b id=c> --><script>'<b id=d>'</script>"), "");
  PageLinks links = linksOf("<p id=\"caf&eacute;\">");
  EXPECT_TRUE(hasId(links.ids, "caf\xc3\xa9"));
  // The whole id has to match; being the start of one is not enough.
  EXPECT_FALSE(hasId(links.ids, "caf"));
}

TEST(PageLinks, TheFirstBaseWithAnHrefIsTheBase) {
  // The first base is inside a template, whose content is not part of the page, and the next has
  // no href. So the third one counts, with its reference decoded, and the fourth comes too late.
  PageLinks links = linksOf(
      "<template><base href=t/></template><base target=_top><base href=\"/docs/&amp;/\">"
      "<base href=second/>");
  EXPECT_TRUE(links.hasBase);
  EXPECT_EQ(links.base, "/docs/&/");
  EXPECT_TRUE(links.links.empty());  // a base is no link of its own
  // Inside svg the element is not HTML's base, so it sets nothing.
  EXPECT_FALSE(linksOf("<svg><base href=x/></svg>").hasBase);
  EXPECT_FALSE(linksOf("<base target=x>").hasBase);
}

TEST(PageLinks, BadInputs) {
  // A value of 1 MB, and 100,000 links on one page.
  std::string huge(1 << 20, 'a');
  PageLinks one = linksOf("<a href=\"" + huge + "\">");
  ASSERT_EQ(one.links.size(), 1u);
  EXPECT_EQ(one.links[0].value, huge);
  std::string many;
  // Numbering starts at 0, so the link at index 99999 is p99999.html, the last one on the page.
  for (int i = 0; i < 100000; ++i) many += "<a href=p" + std::to_string(i) + ".html>";
  PageLinks all = linksOf(many);
  ASSERT_EQ(all.links.size(), 100000u);
  EXPECT_EQ(all.links[99999].value, "p99999.html");
  EXPECT_EQ(all.links[99999].offset, many.rfind("p99999"));
  // Control bytes and NUL bytes are kept (a NUL as U+FFFD) for resolution to judge.
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL, where a plain literal would end. The literal is
  // split after \x01 because the b that follows would be read as another hex digit, making one
  // byte 0x1b.
  PageLinks controls = linksOf(
      "<a href=\"a\x01"
      "b\0c.html\">"s);
  ASSERT_EQ(controls.links.size(), 1u);
  // The 0x01 stays as it is and the NUL becomes the three bytes of U+FFFD. The split before c
  // keeps it out of the \xbd escape.
  EXPECT_EQ(controls.links[0].value,
            "a\x01"
            "b\xef\xbf\xbd"
            "c.html");
  // A page cut short inside a tag names no link from it.
  EXPECT_TRUE(linksOf("<a href=\"x.html").links.empty());
  EXPECT_TRUE(linksOf("").links.empty());
}
