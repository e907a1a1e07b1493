// Meta-tags: named values defined with "@[DefTag:name:value]" in the template and the content
// files, collected before rendering and written by "@[Tag:name]".
#ifndef VELMORA_TEMPLATE_META_TAGS_H_
#define VELMORA_TEMPLATE_META_TAGS_H_

#include <map>
#include <string>

#include "template/page_sources.h"
#include "text/read_file.h"

/// A meta-tag's value, and where it was defined (for the message about a second definition).
struct MetaTag {
  std::string value;
  FileText definedIn;
  const char* definedAt = nullptr;
};

/// Meta-tag name to value; filled once per page by collectMetaTags.
using MetaTagTable = std::map<std::string, MetaTag>;

/// Scans the template and every content file of `sources`, in label order, for definitions;
/// throws on a file that cannot be read, a truncated definition or a value given twice.
void collectMetaTags(FileReader& files, const PageSources& sources, MetaTagTable* table);

/// True when `name` has been defined, whatever its value.
bool isMetaTagDefined(const MetaTagTable& table, const std::string& name);

/// The value of meta-tag `name`, or null when it is undefined.
const std::string* metaTagValue(const MetaTagTable& table, const std::string& name);

/// The error for a Tag tag without a name.
PageError missingMetaTagNameError();

/// The warning for a reference to the undefined meta-tag `name`.
std::string undefinedMetaTagWarning(const std::string& name);

#endif  // VELMORA_TEMPLATE_META_TAGS_H_
