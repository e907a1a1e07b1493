/*
 * Fills the meta-tag table in two steps: the given values first, then the definitions scanned from
 * the template and content files in the order of `sources.contents`. Each entry keeps its origin,
 * so that a clash can name both places. The lookups read the finished table. The warning about
 * included files works on texts that the source walk has already loaded, and skips files without
 * one.
 */
#include "template/meta_tags.h"

#include "template/tags.h"
#include "text/location.h"
#include "text/page_error.h"
#include "text/strings.h"

namespace {

const char kDefTag[] = "@[DefTag:";

// The result points into the line table of `file`, which must outlive it.
Place placeOf(const FileText& file, const char* at) {
  return Place{displayPath(file->path), file->text, at, &file->lines};
}

PageError badDefinition(const FileText& file, const std::string& path, const char* at) {
  return PageError::fault("Bad meta-tag definition in file " + displayPath(path))
      .at(atLines(placeOf(file, at), true));
}

void collectFromFile(FileReader& files, const PageSources& sources, const NamedContent& content,
                     MetaTagTable* table) {
  const std::string& path = content.path;
  // A file the command line names is read here first: its message says which option named it.
  PageError error;
  FileText file = sourceText(files, sources, path, &error);
  if (!file) {
    throw error.because(hintLine(content.isTemplate ? "it is the input template (-i)"
                                                    : "it is the content file of -c " +
                                                          content.label + "=" + path));
  }
  const char* p = findTag(file->text, kDefTag);
  while (p) {
    const char* name = p + sizeof kDefTag - 1;
    // The first ':' or ']' ends the name, but only ']' ends a value: "@[DefTag:a:b:c]" gives `a`
    // the value "b:c".
    const char* nameEnd = findAny(name, nullptr, ":]");
    if (*nameEnd == '\0') throw badDefinition(file, path, p);
    const char* end = nameEnd;
    std::string key(name, nameEnd);
    if (*nameEnd == ']') {
      MetaTag& tag = (*table)[key];
      // The form without a value never clashes: it empties a value set earlier but keeps the first
      // file origin. So "@[DefTag:x:1]" then "@[DefTag:x]" leaves `x` empty, while the reverse
      // order throws below.
      tag.value.clear();
      if (!tag.definedIn) {
        tag.definedIn = file;
        tag.definedAt = p;
      }
    } else {
      const char* value = nameEnd + 1;
      end = findAny(value, nullptr, "]");
      if (*end == '\0') throw badDefinition(file, path, p);
      // emplace leaves an existing entry untouched, so on a clash `inserted.first` still holds the
      // first origin.
      auto inserted = table->emplace(key, MetaTag{std::string(value, end), file, p, std::string()});
      if (!inserted.second) {
        const MetaTag& first = inserted.first->second;
        // The same definition met twice: the file was named twice.
        bool again = first.definedIn == file && first.definedAt == p;
        std::string firstPlace = first.definedIn
                                     ? placeName(placeOf(first.definedIn, first.definedAt))
                                     : first.givenAt + " (-t " + key + ")";
        throw PageError::fault("Meta-Tag " + key + " already defined")
            .at(atLines(placeOf(file, p), true) + "  first defined at " + firstPlace + "\n")
            .because(again ? hintLine("the file is read twice: it is named by two -c options, "
                                      "or as the template and by -c")
                           : "");
      }
    }
    // The search resumes at the ']' or later, so a "@[DefTag:" inside a value defines nothing.
    p = findTag(end, kDefTag);
  }
}

}  // namespace

void collectMetaTags(FileReader& files, const PageSources& sources,
                     const std::vector<GivenMetaTag>& given, MetaTagTable* table) {
  for (const GivenMetaTag& tag : given) {
    // Runs before the files are read, so a file that gives the same name a value throws.
    MetaTag& defined = (*table)[tag.name];
    defined.value = tag.value;
    defined.givenAt = tag.place;
  }
  for (const NamedContent& content : sources.contents) {
    collectFromFile(files, sources, content, table);
  }
}

void warnAboutIncludedDefinitions(const PageSources& sources, Messages& messages) {
  for (size_t i = 0; i < sources.files.size(); ++i) {
    const SourceFile& file = sources.files[i];
    // Named files are listed before includes are scanned, so one that is also included keeps its
    // named role and draws no warning.
    if (file.role != SourceRole::Include || !file.text) continue;
    for (const char* p = findTag(file.text->text, kDefTag); p; p = findTag(p + 1, kDefTag)) {
      writeWarning(messages,
                   "meta-tag definition in included file " + displayPath(file.path) +
                       " has no effect: only the template and the content files define "
                       "meta-tags",
                   sourceWhere(sources, i, p, true));
    }
  }
}

bool isMetaTagDefined(const MetaTagTable& table, const std::string& name) {
  return table.count(name) != 0;
}

const std::string* metaTagValue(const MetaTagTable& table, const std::string& name) {
  auto entry = table.find(name);
  // An empty value still gives a non-null pointer, valid while the entry stays in the table.
  return entry == table.end() ? nullptr : &entry->second.value;
}

std::string undefinedMetaTagWarning(const std::string& name) {
  return "meta-tag '" + name + "' referenced in input HTML template, but is not defined";
}

PageError missingMetaTagNameError() {
  return PageError::fault("missing label for Meta-tag in input HTML template");
}
