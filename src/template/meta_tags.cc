#include "template/meta_tags.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "driver/fatal_error.h"
#include "driver/output_file.h"
#include "driver/settings.h"
#include "text/read_file.h"
#include "text/strings.h"

MetaTagMap MetaTagTable;

namespace {

const char kDefTag[] = "@[DefTag:";

// Returns the file's text for the caller to keep or release.
FileText collectFromFile(const std::string& path) {
  FileText text = readWholeFile(path);
  const char* p = findTag(text.get(), kDefTag);
  while (p) {
    const char* name = p + sizeof kDefTag - 1;
    const char* nameEnd = name + strcspn(name, ":]");
    if (*nameEnd == '\0') fatalError("Bad meta-tag definition in file %s", path.c_str());
    const char* end = nameEnd;
    if (*nameEnd == ']') {
      MetaTagTable[std::string(name, nameEnd)].clear();
    } else {
      const char* value = nameEnd + 1;
      end = value + strcspn(value, "]");
      if (*end == '\0') fatalError("Bad meta-tag definition in file %s", path.c_str());
      auto inserted = MetaTagTable.emplace(std::string(name, nameEnd), std::string(value, end));
      if (!inserted.second) {
        fatalError("Meta-Tag %s already defined", inserted.first->first.c_str());
      }
    }
    p = findTag(end, kDefTag);
  }
  return text;
}

}  // namespace

void collectMetaTags(FileText* templateText) {
  for (const auto& entry : settings.contentFiles) {
    FileText text = collectFromFile(entry.second);
    if (templateText && !*templateText && entry.second == settings.inputPath) {
      *templateText = std::move(text);
    }
  }
}

bool isMetaTagDefined(const std::string& name) { return MetaTagTable.count(name) != 0; }

void writeMetaTag(const std::string& name) {
  if (name.empty()) fatalError("missing label for Meta-tag in input HTML template");
  auto entry = MetaTagTable.find(name);
  if (entry != MetaTagTable.end()) {
    writeOutput(entry->second.data(), entry->second.size());
  } else if (settings.warnUndefinedMetaTag) {
    fprintf(stderr,
            "Warning: meta-tag '%s' referenced in input HTML template, but is not defined\n",
            name.c_str());
  }
}
