/*
 * Checks which file names are taken for short-lived files of editors or of velmora itself, and
 * which for real ones. Only the last part of a path decides, with '/' and '\\' both ending a
 * folder.
 */
#include "watch/editor_files.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/temp_names.h"

TEST(MomentaryFileName, KnowsWhatEditorsMakeForAMoment) {
  for (const char* name :
       {"page.txt~", "#page.txt#", ".#page.txt", ".page.txt.swp", ".page.txt.swo", ".page.txt.swx",
        ".bashrc.swp", "4913", "5036", "page.txt___jb_tmp___", "page.txt___jb_old___",
        ".goutputstream-X1Y2Z3", "page.txt.kate-swp", ".~lock.page.odt#", "~$page.docx",
        "page.txt.crswap", "content/sub/.page.txt.swp", "content\\sub\\4913"}) {
    EXPECT_TRUE(isMomentaryFileName(name)) << name;
  }
}

// These are near misses: 4912 and 4914 surround the accepted 4913, ".swp" has no name before its
// ending, and "page.html~velmora.tmp.txt" goes on after it.
TEST(MomentaryFileName, TakesRealFilesForWhatTheyAre) {
  for (const char* name :
       {"page.txt", "index.html", ".htaccess", "#page.txt", "page#", "4914", "4912", "2024", "swp",
        ".swp", "page.swp.txt", ".logo.svg", "notes.tmp", "page~1.txt", "~page.txt",
        "page.html~velmora.tmp.txt", "content/sub/", "content\\sub\\page.txt"}) {
    EXPECT_FALSE(isMomentaryFileName(name)) << name;
  }
}

// The names come from the code that makes velmora's temporary pages, so that a change there
// cannot go unnoticed here.
TEST(MomentaryFileName, KnowsVelmorasOwnTemporaryPages) {
  unsigned long seed = tempNameSeed(4242);
  for (const std::string& page : {std::string("index.html"), std::string(200, 'p') + ".html"}) {
    for (int slot : {0, 1, 12}) {
      // The long page name has 205 characters, so a limit of 40 cannot hold it whole; the
      // shortened name must still be recognised.
      for (size_t limit : {size_t(255), size_t(40)}) {
        std::string name = slotTempName(page, slot, limit);
        EXPECT_TRUE(isMomentaryFileName("site/" + name)) << name;
      }
    }
    std::string name = tempFileName(page, 4242, &seed, 255);
    EXPECT_TRUE(isMomentaryFileName(name)) << name;
  }
}
