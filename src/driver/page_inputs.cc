#include "driver/page_inputs.h"

#include <cstring>
#include <vector>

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

// A file on the way down: its text and its next include tag (null when it has no more).
struct OpenFile {
  FileText text;
  const char* nextTag;
};

void descendInto(const std::string& path, IncludeChain* chain, std::vector<OpenFile>* open) {
  enterFile(chain, path);
  FileText text = readWholeFile(path);
  const char* first = findTag(text.get(), kIncludeTag);
  open->push_back(OpenFile{std::move(text), first});
}

// Visits the files that `path` includes, and theirs, depth first. The files on the way down
// are kept in a list rather than on the call stack, so any depth of includes costs heap only.
bool scanIncludes(const std::string& path, const InputVisitor& visit, IncludeChain* chain) {
  std::vector<OpenFile> open;
  descendInto(path, chain, &open);
  while (!open.empty()) {
    const char* p = open.back().nextTag;
    if (!p) {
      open.pop_back();
      leaveFile(chain);
      continue;
    }
    p += sizeof kIncludeTag - 1;
    // The name ends where the renderer ends a tag argument.
    const char* nameEnd = p + strcspn(p, "]%");
    std::string name(p, nameEnd);
    if (name.empty()) fatalError("missing file name for INCLUDE-tag in input HTML template");
    open.back().nextTag = findTag(nameEnd, kIncludeTag);
    std::string included = includePath(name);
    if (visit(included, true)) return true;
    if (isReadableFile(included)) descendInto(included, chain, &open);
  }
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
