// Fuzzes the meta-tag collection: the input is a content file, collected together with a fixed
// template that defines tags of its own (so that a second definition is an error), after which
// every collected tag is looked up and written.
#include <cstring>
#include <string>

#include "driver/settings.h"
#include "fuzz_harness.h"
#include "template/meta_tags.h"
#include "template/sections.h"

namespace {

const char kTemplate[] = "@[DefTag:title:Fixed]@[DefTag:flag]@[Tag:title]@[If:flag]y@[End]";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string templatePath = writeFixture("page.tpl", kTemplate, strlen(kTemplate));
  std::string contentPath = writeFixture("content.html", reinterpret_cast<const char*>(data), size);
  runOneInput([&] {
    settings.inputPath = templatePath;
    settings.contentFiles[kTemplateFileLabel] = templatePath;
    settings.contentFiles["content"] = contentPath;
    collectMetaTags();
    openNullOutput();
    for (const auto& entry : MetaTagTable) {
      if (!isMetaTagDefined(entry.first)) abort();
      writeMetaTag(entry.first);
      const char after[] = "x@[Else]y@[End]z";
      if (renderIf(entry.first, after) != after) abort();
    }
    writeMetaTag("surely-undefined");
  });
  return 0;
}
