// Meta-tags: named values defined with "@[DefTag:name:value]" in the template and the content
// files, collected before rendering and written by "@[Tag:name]".
#ifndef VELMORA_TEMPLATE_META_TAGS_H_
#define VELMORA_TEMPLATE_META_TAGS_H_

#include <map>
#include <string>
#include <vector>

#include "template/page_sources.h"
#include "text/messages.h"
#include "text/read_file.h"

/// A meta-tag's value, and where it was defined (for the message about a second definition).
struct MetaTag {
  std::string value;
  FileText definedIn;
  const char* definedAt = nullptr;
  std::string givenAt;  ///< for a meta-tag given by "-t": where (then `definedIn` is null)
};

/// A meta-tag given on the command line or on a batch line ("-t NAME=VALUE", "-t NAME").
struct GivenMetaTag {
  std::string name;
  std::string value;
  std::string place;  ///< "the command line", or the batch line as FILE:LINE
};

/// Meta-tag name to value; filled once per page by collectMetaTags.
using MetaTagTable = std::map<std::string, MetaTag>;

/// Defines the meta-tags `given` (a later one of a name replaces an earlier), then scans the
/// template and every content file of `sources`, in label order, for definitions; throws on a
/// file that cannot be read, a truncated definition or a value given twice.
void collectMetaTags(FileReader& files, const PageSources& sources,
                     const std::vector<GivenMetaTag>& given, MetaTagTable* table);

/// Warns about each meta-tag definition in a file that the page includes: only the template's
/// and the content files' definitions count, so such a definition has no effect.
void warnAboutIncludedDefinitions(const PageSources& sources, Messages& messages);

/// True when `name` has been defined, whatever its value.
bool isMetaTagDefined(const MetaTagTable& table, const std::string& name);

/// The value of meta-tag `name`, or null when it is undefined.
const std::string* metaTagValue(const MetaTagTable& table, const std::string& name);

/// The error for a Tag tag without a name.
PageError missingMetaTagNameError();

/// The warning for a reference to the undefined meta-tag `name`.
std::string undefinedMetaTagWarning(const std::string& name);

#endif  // VELMORA_TEMPLATE_META_TAGS_H_
