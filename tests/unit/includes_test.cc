#include "template/includes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_file_system.h"

namespace {

// The error that rendering gives for the include tag `name` in a template in "site".
class IncludeReadErrorTest : public testing::Test {
 protected:
  IncludeReadErrorTest() : cache_(fs_) { files_.cache = &cache_; }

  PageError errorFor(const std::string& name) {
    std::string path = includePath("site/page.tpl", "site", name);
    PageError error;
    EXPECT_FALSE(readWholeFile(files_, path, &error));
    return includeReadError(files_, path, name, error);
  }

  MemoryFileSystem fs_;
  FileCache cache_;
  FileReader files_;
};

}  // namespace

TEST_F(IncludeReadErrorTest, NamesAMissingFileAndTheNearestInItsFolder) {
  fs_.addFile("site/footer.html", "f");
  fs_.addFile("site/header.html", "h");
  fs_.addFile("site/parts/address.html", "a");
  fs_.addFile("site/foot.html/inner.html", "a folder is not meant");
  struct Case {
    const char* name;
    const char* message;
    const char* hint;  // the hint line's text; "" for none
  } cases[] = {
      {"foter.html", "included file site/foter.html does not exist", "did you mean footer.html?"},
      {"Header.html", "included file site/Header.html does not exist", "did you mean header.html?"},
      {"parts/adress.html", "included file site/parts/adress.html does not exist",
       "did you mean parts/address.html?"},
      {"parts\\adress.html", "included file site/parts/adress.html does not exist",
       "did you mean parts\\address.html?"},
      {"foot.htm", "included file site/foot.htm does not exist", ""},
      {"news.html", "included file site/news.html does not exist", ""},
      {"prts/address.html", "included file site/prts/address.html does not exist",
       "there is no folder site/prts"},
  };
  for (const Case& c : cases) {
    PageError error = errorFor(c.name);
    EXPECT_EQ(error.message, c.message) << c.name;
    std::string why = "  reason: No such file or directory\n";
    if (*c.hint) why += std::string("  hint: ") + c.hint + "\n";
    EXPECT_EQ(error.why, why) << c.name;
  }
}

TEST_F(IncludeReadErrorTest, LeavesEveryOtherFailureAsItWas) {
  fs_.addFile("site/parts", "a file where a folder would be");
  fs_.addFile("site/x.html/y.html", "x.html is a folder");
  // A folder in the way of a folder: no folder there, as far as listing can tell.
  EXPECT_EQ(errorFor("parts/a.html").why,
            "  reason: No such file or directory\n  hint: there is no folder site/parts\n");
  // A folder read as a file: that fault is not a missing file.
  PageError error = errorFor("x.html");
  EXPECT_EQ(error.message.find("included file"), std::string::npos) << error.message;
}
