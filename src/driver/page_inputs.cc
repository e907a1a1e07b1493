#include "driver/page_inputs.h"

#include <set>
#include <vector>

#include "template/includes.h"
#include "template/tags.h"
#include "text/fatal_error.h"
#include "text/location.h"
#include "text/strings.h"

namespace {

const char kIncludeTag[] = "@[Include:";

// A file on the way down: its text, its next include tag (null when it has no more), and the
// tag in the file above that led to it.
struct OpenFile {
  FileText text;
  const char* nextTag;
  const char* openedAt;
};

// One walk: the files open on the way down, and the files already met, which are visited and
// scanned only once however often they are included.
struct Walk {
  Page& page;
  const InputVisitor& visit;
  IncludeChain chain;
  std::vector<OpenFile> open;
  std::set<FileIdentity> visited;
  std::set<FileIdentity> scanned;
  std::set<std::string> visitedMissing;  ///< missing files, by path
};

Place tagPlace(const OpenFile& file, const char* tag) {
  return Place{displayPath(file.text->path), file.text->text, tag, &file.text->lines};
}

// Where `tag` in the innermost open file stands, and the tags that led to that file.
std::string walkWhere(const Walk& w, const char* tag) {
  std::string lines = atLines(tagPlace(w.open.back(), tag), true);
  for (size_t i = w.open.size() - 1; i > 0; --i) {
    lines += "  from " + placeName(tagPlace(w.open[i - 1], w.open[i].openedAt)) + "\n";
  }
  return lines;
}

void descendInto(Walk& w, const std::string& path, const char* openedAt) {
  enterFile(w.page.files, &w.chain, path);
  FileText text = readWholeFile(w.page.files, path);
  const char* first = findTag(text->text, kIncludeTag);
  w.open.push_back(OpenFile{std::move(text), first, openedAt});
}

// Visits the files that `path` includes, and theirs, depth first. The files on the way down
// are kept in a list rather than on the call stack, so any depth of includes costs heap only.
bool scanIncludes(Walk& w, const std::string& path) {
  FileStatus status;
  if (cachedFileStatus(w.page.files, path, &status) && !w.scanned.insert(status.identity).second) {
    return false;
  }
  descendInto(w, path, nullptr);
  while (!w.open.empty()) {
    OpenFile& file = w.open.back();
    const char* tag = file.nextTag;
    if (!tag) {
      w.open.pop_back();
      leaveFile(&w.chain);
      continue;
    }
    const char* name = tag + sizeof kIncludeTag - 1;
    // The name ends where the renderer ends a tag argument.
    const char* nameEnd = argumentEnd(name, nullptr);
    if (name == nameEnd) {
      throw PageError{"missing file name for INCLUDE-tag in input HTML template", walkWhere(w, tag),
                      "", false};
    }
    file.nextTag = findTag(nameEnd, kIncludeTag);
    std::string included = includePath(w.page.settings.inputPath, w.page.settings.inputDir,
                                       std::string(name, nameEnd));
    bool known = cachedFileStatus(w.page.files, included, &status);
    if (known && w.chain.identities.count(status.identity)) {
      // Met again on its own chain: checked like any include, then refused.
      if (w.visit(PageInput{included, true, file.text.get(), tag})) return true;
      throw PageError{
          "recursive inclusion of file " + displayPath(included) + " in input HTML template",
          walkWhere(w, tag), "", false};
    }
    bool first = known ? w.visited.insert(status.identity).second
                       : w.visitedMissing.insert(convertedPath(included)).second;
    if (!first) continue;
    if (w.visit(PageInput{included, true, file.text.get(), tag})) return true;
    if (known && status.kind != FileKind::Directory && w.scanned.insert(status.identity).second) {
      descendInto(w, included, tag);
    }
  }
  return false;
}

}  // namespace

bool walkPageInputs(Page& page, const InputVisitor& visit) {
  const Settings& settings = page.settings;
  if (!settings.menuPath.empty()) {
    if (visit(PageInput{settings.menuPath, false, nullptr, nullptr})) return true;
    if (visit(PageInput{settings.menuTemplatePath, false, nullptr, nullptr})) return true;
  }
  for (const auto& entry : settings.contentFiles) {
    if (visit(PageInput{entry.second, false, nullptr, nullptr})) return true;
  }
  Walk w{page, visit, {}, {}, {}, {}, {}};
  if (scanIncludes(w, settings.inputPath)) return true;
  for (const auto& entry : settings.contentFiles) {
    FileStatus status;
    if (entry.first == kTemplateFileLabel || !cachedFileStatus(page.files, entry.second, &status) ||
        status.kind == FileKind::Directory) {
      continue;
    }
    if (scanIncludes(w, entry.second)) return true;
  }
  return false;
}
