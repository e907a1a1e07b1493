#include "template/near_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kTags = {"Tag", "Menu",    "Content", "If",          "Else",
                                        "End", "Include", "DefTag",  "RelativeURL", "SiteURL"};

// The tag nearest to `written`, "(none)" when none is near, with "=" for a case-only change.
std::string nearestTag(const std::string& written) {
  NearName nearest = nearestName(written, kTags);
  if (nearest.index >= kTags.size()) return "(none)";
  return (nearest.edits == 0 ? "=" : "") + kTags[nearest.index];
}

}  // namespace

TEST(NearestName, FindsTheTagAMisspeltNameWasMeantAsAndNoneForShortWords) {
  struct Case {
    const char* written;
    const char* nearest;
  } cases[] = {
      // Two letters swapped, one left out, added or changed.
      {"Tga", "Tag"},
      {"Contnet", "Content"},
      {"Inclde", "Include"},
      {"Incldue", "Include"},
      {"Menus", "Menu"},
      {"Edn", "End"},
      {"Els", "Else"},
      {"DefTga", "DefTag"},
      {"SiteUrl", "=SiteURL"},
      {"if", "=If"},
      {"tag", "=Tag"},
      // Two edits from a long name.
      {"Contetns", "Content"},
      {"RelatveUR", "RelativeURL"},
      {"Inclusion", "(none)"},
      // Short words are near too many names to be taken for one: text meant as text.
      {"at", "(none)"},
      {"a", "(none)"},
      {"x", "(none)"},
      {"Tg", "(none)"},
      {"Ta", "(none)"},
      {"Date", "(none)"},
      {"", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(nearestTag(c.written), c.nearest) << c.written;
}

TEST(NearestName, TakesTheFewestEditsAndOfTwoAsNearTheFirst) {
  std::vector<std::string> names = {"header.html", "footer.html", "foster.html", "Footer.html"};
  EXPECT_EQ(nearestName("foter.html", names).index, 1u);  // before foster.html, also one edit
  EXPECT_EQ(nearestName("fotser.html", names).index, 2u);
  NearName caseOnly = nearestName("FOOTER.HTML", names);
  EXPECT_EQ(caseOnly.index, 1u);
  EXPECT_EQ(caseOnly.edits, 0u);
  EXPECT_EQ(nearestName("hdr.html", names).index, static_cast<size_t>(-1));  // three edits
  EXPECT_EQ(nearestName("x", {}).index, static_cast<size_t>(-1));
}

// A file name is near by its name without its extension, which most names of a folder share.
TEST(NearestFileName, CountsTheNameWithoutItsExtension) {
  std::vector<std::string> names = {".htaccess", "footer.html", "index.html",
                                    "menu.html", "page.html",   "style.css"};
  struct Case {
    const char* written;
    const char* nearest;
  } cases[] = {
      {"foter.html", "footer.html"}, {"fotoer.html", "footer.html"}, {"index.htm", "index.html"},
      {"Index.html", "index.html"},  {"style.ccs", "style.css"},     {".htacess", ".htaccess"},
      {"mneu.html", "menu.html"},    {"part.html", "(none)"},        {"main.html", "(none)"},
      {"pg.html", "(none)"},         {"footer", "(none)"},
  };
  for (const Case& c : cases) {
    NearName nearest = nearestFileName(c.written, names);
    EXPECT_EQ(nearest.index < names.size() ? names[nearest.index] : "(none)", c.nearest)
        << c.written;
  }
}
