#include "driver/page_inputs.h"

#include <vector>

#include "template/includes.h"
#include "template/tags.h"
#include "text/fatal_error.h"
#include "text/strings.h"

namespace {

const char kIncludeTag[] = "@[Include:";

bool isReadableFile(Page& page, const std::string& path) {
  FileStatus status;
  return cachedFileStatus(page.files, convertedPath(path), &status) &&
         status.kind != FileKind::Directory;
}

// A file on the way down: its text and its next include tag (null when it has no more).
struct OpenFile {
  FileText text;
  const char* nextTag;
};

void descendInto(Page& page, const std::string& path, IncludeChain* chain,
                 std::vector<OpenFile>* open) {
  enterFile(page.files, chain, path);
  FileText text = readWholeFile(page.files, path);
  const char* first = findTag(text->text, kIncludeTag);
  open->push_back(OpenFile{std::move(text), first});
}

// Visits the files that `path` includes, and theirs, depth first. The files on the way down
// are kept in a list rather than on the call stack, so any depth of includes costs heap only.
bool scanIncludes(Page& page, const std::string& path, const InputVisitor& visit,
                  IncludeChain* chain) {
  std::vector<OpenFile> open;
  descendInto(page, path, chain, &open);
  while (!open.empty()) {
    const char* p = open.back().nextTag;
    if (!p) {
      open.pop_back();
      leaveFile(chain);
      continue;
    }
    p += sizeof kIncludeTag - 1;
    // The name ends where the renderer ends a tag argument.
    const char* nameEnd = argumentEnd(p, nullptr);
    std::string name(p, nameEnd);
    if (name.empty()) fatalError("missing file name for INCLUDE-tag in input HTML template");
    open.back().nextTag = findTag(nameEnd, kIncludeTag);
    std::string included = includePath(page.settings.inputPath, page.settings.inputDir, name);
    if (visit(included, true)) return true;
    if (isReadableFile(page, included)) descendInto(page, included, chain, &open);
  }
  return false;
}

}  // namespace

bool walkPageInputs(Page& page, const InputVisitor& visit) {
  const Settings& settings = page.settings;
  if (!settings.menuPath.empty()) {
    if (visit(settings.menuPath, false)) return true;
    if (visit(settings.menuTemplatePath, false)) return true;
  }
  for (const auto& entry : settings.contentFiles) {
    if (visit(entry.second, false)) return true;
  }
  IncludeChain chain;
  if (scanIncludes(page, settings.inputPath, visit, &chain)) return true;
  for (const auto& entry : settings.contentFiles) {
    if (entry.first == kTemplateFileLabel || !isReadableFile(page, entry.second)) continue;
    if (scanIncludes(page, entry.second, visit, &chain)) return true;
  }
  return false;
}
