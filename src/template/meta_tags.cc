#include "template/meta_tags.h"

#include "template/tags.h"
#include "text/fatal_error.h"
#include "text/location.h"
#include "text/strings.h"

namespace {

const char kDefTag[] = "@[DefTag:";

Place placeOf(const FileText& file, const char* at) {
  return Place{displayPath(file->path), file->text, at, &file->lines};
}

void collectFromFile(FileReader& files, const std::string& label, const std::string& path,
                     MetaTagTable* table) {
  // A file the command line names is read here first: its message says which option named it.
  FileText file = readWholeFile(
      files, path,
      hintLine(label == kTemplateFileLabel ? "it is the input template (-i)"
                                           : "it is the content file of -c " + label + "=" + path));
  const char* p = findTag(file->text, kDefTag);
  while (p) {
    const char* name = p + sizeof kDefTag - 1;
    const char* nameEnd = findAny(name, nullptr, ":]");
    if (*nameEnd == '\0') {
      throw PageError{"Bad meta-tag definition in file " + displayPath(path),
                      atLines(placeOf(file, p), true), "", false};
    }
    const char* end = nameEnd;
    std::string key(name, nameEnd);
    if (*nameEnd == ']') {
      MetaTag& tag = (*table)[key];
      tag.value.clear();
      if (!tag.definedIn) {
        tag.definedIn = file;
        tag.definedAt = p;
      }
    } else {
      const char* value = nameEnd + 1;
      end = findAny(value, nullptr, "]");
      if (*end == '\0') {
        throw PageError{"Bad meta-tag definition in file " + displayPath(path),
                        atLines(placeOf(file, p), true), "", false};
      }
      auto inserted = table->emplace(key, MetaTag{std::string(value, end), file, p});
      if (!inserted.second) {
        const MetaTag& first = inserted.first->second;
        // The same definition met twice: the file was named twice.
        bool again = first.definedIn == file && first.definedAt == p;
        throw PageError{"Meta-Tag " + key + " already defined",
                        atLines(placeOf(file, p), true) + "  first defined at " +
                            placeName(placeOf(first.definedIn, first.definedAt)) + "\n",
                        again ? hintLine("the file is read twice: it is named by two -c options, "
                                         "or as the template and by -c")
                              : "",
                        false};
      }
    }
    p = findTag(end, kDefTag);
  }
}

}  // namespace

void collectMetaTags(FileReader& files, const ContentFileMap& contentFiles, MetaTagTable* table) {
  for (const auto& entry : contentFiles) collectFromFile(files, entry.first, entry.second, table);
}

bool isMetaTagDefined(const MetaTagTable& table, const std::string& name) {
  return table.count(name) != 0;
}

const std::string* metaTagValue(const MetaTagTable& table, const std::string& name) {
  if (name.empty()) fatalError("missing label for Meta-tag in input HTML template");
  auto entry = table.find(name);
  return entry == table.end() ? nullptr : &entry->second.value;
}

std::string undefinedMetaTagWarning(const std::string& name) {
  return "meta-tag '" + name + "' referenced in input HTML template, but is not defined";
}
