// Meta-tags: named values defined with "@[DefTag:name:value]" in the template and the content
// files, collected before rendering and written by "@[Tag:name]".
#ifndef VELMORA_TEMPLATE_META_TAGS_H_
#define VELMORA_TEMPLATE_META_TAGS_H_

#include <map>
#include <string>

#include "text/read_file.h"

/// Meta-tag name to value; filled once by collectMetaTags.
using MetaTagMap = std::map<std::string, std::string>;
extern MetaTagMap MetaTagTable;

/// Scans the template and every content file, in label order, for definitions; fatal on a
/// truncated definition or a value given twice. With `templateText`, the input template's text
/// is kept there instead of released, so that rendering need not read it again.
void collectMetaTags(FileText* templateText = nullptr);

/// True when `name` has been defined, whatever its value.
bool isMetaTagDefined(const std::string& name);

/// Writes the value of meta-tag `name` to the page, or warns that it is undefined.
void writeMetaTag(const std::string& name);

#endif  // VELMORA_TEMPLATE_META_TAGS_H_
