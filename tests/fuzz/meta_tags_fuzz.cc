// Fuzzes the meta-tag collection: the input is a content file, collected together with a fixed
// template that defines tags of its own (so that a second definition is an error), after which
// every collected tag is looked up and tested.
#include <cstdlib>
#include <string>

#include "fuzz_harness.h"
#include "template/meta_tags.h"
#include "template/sections.h"

namespace {

const char kTemplate[] = "@[DefTag:title:Fixed]@[DefTag:flag]@[Tag:title]@[If:flag]y@[End]";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFileSystem files;
  std::string templatePath = addFixture(files, "page.tpl", kTemplate);
  std::string contentPath =
      addFixture(files, "content.html", std::string(reinterpret_cast<const char*>(data), size));
  runOneInput(files, [&](Page& page) {
    SourceRequest request;
    request.inputPath = templatePath;
    request.contentFiles = {{"content", contentPath}};
    startPageSources(request, &page.sources);
    collectMetaTags(page.files, page.sources, page.settings.metaTags, &page.metaTags);
    for (const auto& entry : page.metaTags) {
      if (!isMetaTagDefined(page.metaTags, entry.first)) abort();
      if (!entry.first.empty() && !metaTagValue(page.metaTags, entry.first)) abort();
      const char after[] = "x@[Else]y@[End]z";
      if (!entry.first.empty() && renderIf(page.metaTags, entry.first, after, nullptr) != after) {
        abort();
      }
    }
    // A name is found exactly when it was defined.
    const char kName[] = "surely-undefined";
    if ((metaTagValue(page.metaTags, kName) != nullptr) != isMetaTagDefined(page.metaTags, kName)) {
      abort();
    }
  });
  return 0;
}
