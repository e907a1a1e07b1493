#include "check/link_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "support/memory_file_system.h"
#include "text/file_cache.h"

namespace {

FileText textOf(const std::string& bytes) {
  auto data = std::make_shared<FileData>();
  data->heap.reset(new char[bytes.size() + 1]);
  memcpy(data->heap.get(), bytes.c_str(), bytes.size() + 1);
  data->text = data->heap.get();
  data->size = bytes.size();
  return data;
}

SourceFile source(SourceRole role, const std::string& path, const std::string& bytes) {
  SourceFile file;
  file.role = role;
  file.path = path;
  file.exists = true;
  file.text = textOf(bytes);
  return file;
}

}  // namespace

TEST(LinkSource, EachLinkOfOneAddressIsPlacedWhereItsOwnTextWasWritten) {
  // "index.html" twice in the page: once from the include, once from the menu file, whose line
  // agrees less with the page around it. Each gets its own place, and the include's chain.
  PageSources sources;
  sources.files.push_back(source(SourceRole::MenuFile, "menu.txt", "Home//index.html\n"));
  sources.files.push_back(
      source(SourceRole::Template, "page.tpl", "<body>\n@[Include:nav.html]\n@[Menu]\n"));
  sources.files.push_back(
      source(SourceRole::Include, "nav.html", "<nav><a href=\"index.html\">Home</a></nav>\n"));
  sources.files[2].namedIn = 1;
  sources.files[2].tag = sources.files[1].text->text + 7;
  std::string page =
      "<body>\n<nav><a href=\"index.html\">Home</a></nav>\n\n<li><a href=\"index.html\">Home</a>";
  MemoryFileSystem fileSystem;
  FileCache cache(fileSystem);
  FileReader files;
  files.cache = &cache;
  LinkPlaces places(files, sources, page.data(), page.size());
  size_t first = page.find("index.html");
  size_t second = page.find("index.html", first + 1);
  EXPECT_EQ(places.where(second).substr(0, 20), "  at menu.txt:1:7\n  ");
  std::string where = places.where(first);
  EXPECT_EQ(where.substr(0, 20), "  at nav.html:1:15\n ");
  EXPECT_NE(where.find("  from page.tpl:2:1\n"), std::string::npos) << where;
  // An address no source writes (made by a tag) has no place.
  std::string made = "<a href=\"made.html\">";
  LinkPlaces none(files, sources, made.data(), made.size());
  EXPECT_EQ(none.where(9), "");
}
