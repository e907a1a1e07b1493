#include "driver/page_inputs.h"

#include <cstring>

#include "driver/fatal_error.h"
#include "driver/settings.h"
#include "platform/file_system.h"
#include "template/includes.h"
#include "text/read_file.h"
#include "text/strings.h"

namespace {

const char kIncludeTag[] = "@[Include:";

bool isReadableFile(const std::string& path) {
  FileStatus status;
  return statFile(convertedPath(path), &status) && !status.isDirectory;
}

// Visits the files that `path` includes, and theirs, depth first.
bool scanIncludes(const std::string& path, const InputVisitor& visit, IncludeChain* chain) {
  enterFile(chain, path);
  FileText text = readWholeFile(path);
  const char* p = findTag(text.get(), kIncludeTag);
  while (p) {
    p += sizeof kIncludeTag - 1;
    // The name ends where the renderer ends a tag argument.
    const char* nameEnd = p + strcspn(p, "]%");
    std::string name(p, nameEnd);
    if (name.empty()) fatalError("missing file name for INCLUDE-tag in input HTML template");
    std::string included = includePath(name);
    if (visit(included, true)) return true;
    if (isReadableFile(included) && scanIncludes(included, visit, chain)) return true;
    p = findTag(nameEnd, kIncludeTag);
  }
  leaveFile(chain);
  return false;
}

}  // namespace

bool walkPageInputs(const InputVisitor& visit) {
  if (!settings.menuPath.empty()) {
    if (visit(settings.menuPath, false)) return true;
    if (visit(settings.menuTemplatePath, false)) return true;
  }
  for (const auto& entry : settings.contentFiles) {
    if (visit(entry.second, false)) return true;
  }
  IncludeChain chain;
  if (scanIncludes(settings.inputPath, visit, &chain)) return true;
  for (const auto& entry : settings.contentFiles) {
    if (entry.first == kTemplateFileLabel || !isReadableFile(entry.second)) continue;
    if (scanIncludes(entry.second, visit, &chain)) return true;
  }
  return false;
}
