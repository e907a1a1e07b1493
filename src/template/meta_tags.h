// Meta-tags: named values defined with "@[DefTag:name:value]" in the template and the content
// files, collected before rendering and written by "@[Tag:name]".
#ifndef VELMORA_TEMPLATE_META_TAGS_H_
#define VELMORA_TEMPLATE_META_TAGS_H_

#include <map>
#include <string>

#include "template/content_files.h"
#include "text/read_file.h"

/// A meta-tag's value, and where it was defined (for the message about a second definition).
struct MetaTag {
  std::string value;
  FileText definedIn;
  const char* definedAt = nullptr;
};

/// Meta-tag name to value; filled once per page by collectMetaTags.
using MetaTagTable = std::map<std::string, MetaTag>;

/// Scans the template and every content file, in label order, for definitions; fatal on a
/// truncated definition or a value given twice.
void collectMetaTags(FileReader& files, const ContentFileMap& contentFiles, MetaTagTable* table);

/// True when `name` has been defined, whatever its value.
bool isMetaTagDefined(const MetaTagTable& table, const std::string& name);

/// The value of meta-tag `name`, or null when it is undefined; fatal "missing label for
/// Meta-tag in input HTML template" for an empty name.
const std::string* metaTagValue(const MetaTagTable& table, const std::string& name);

/// The warning for a reference to the undefined meta-tag `name`.
std::string undefinedMetaTagWarning(const std::string& name);

#endif  // VELMORA_TEMPLATE_META_TAGS_H_
