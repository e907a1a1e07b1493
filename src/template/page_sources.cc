// The walk keeps the files on the way down in a list rather than on the call stack, so any depth
// of includes costs heap only, and can stop after any file and go on later.
#include "template/page_sources.h"

#include <utility>

#include "template/tags.h"
#include "text/digest.h"
#include "text/location.h"
#include "text/strings.h"

namespace {

// The template takes part in the walks over the content files as if it had this label: after
// labels that begin with an upper-case letter, before those that begin with a lower-case one.
// A content file of that label is an ordinary one, and comes right after the template.
const char kTemplateSortKey[] = "__template_file__";

std::string pathKey(const std::string& path) { return nativePath(convertedPath(path)); }

// Records that the include tag `tag` in listed file `namedIn` names `file`, unless one did
// already.
void markIncluded(SourceFile& file, size_t namedIn, const char* tag) {
  if (file.included) return;
  file.included = true;
  file.namedIn = namedIn;
  file.tag = tag;
}

// Lists `path` unless it is listed already (or is the page being replaced); returns its index,
// or kNoFile when it is the page. `isNew` tells whether it was listed now. A file listed
// already that an include names now is marked as included.
size_t listFile(FileReader& files, PageSources& s, SourceRole role, const std::string& path,
                size_t namedIn, const char* tag, bool* isNew) {
  *isNew = false;
  FileStatus status;
  bool exists = cachedFileStatus(files, path, &status);
  std::string key = pathKey(path);
  size_t listed = kNoFile;
  if (exists) {
    if (s.hasOutput && status.identity == s.output) return kNoFile;
    auto found = s.byIdentity.find(status.identity);
    if (found != s.byIdentity.end()) {
      s.byPath.emplace(key, found->second);
      listed = found->second;
    }
  } else {
    auto found = s.byPath.find(key);
    if (found != s.byPath.end()) listed = found->second;
  }
  if (listed != kNoFile) {
    if (role == SourceRole::Include) markIncluded(s.files[listed], namedIn, tag);
    return listed;
  }
  SourceFile file;
  file.role = role;
  file.path = path;
  file.exists = exists;
  file.status = status;
  if (role == SourceRole::Include) markIncluded(file, namedIn, tag);
  size_t index = s.files.size();
  s.files.push_back(std::move(file));
  if (exists) s.byIdentity.emplace(status.identity, index);
  s.byPath.emplace(key, index);
  *isNew = true;
  return index;
}

void fail(PageSources& s, PageError error) {
  s.failed = true;
  s.complete = true;
  s.failure = std::move(error);
  s.open.clear();
}

Place placeIn(const PageSources& s, size_t file, const char* at) {
  const SourceFile& source = s.files[file];
  return Place{displayPath(source.path), source.text->text, at, &source.text->lines};
}

// Where `tag` in the innermost open file stands, and the tags that led to that file.
std::string walkWhere(const PageSources& s, const char* tag) {
  std::vector<Place> chain{placeIn(s, s.open.back().file, tag)};
  for (size_t i = s.open.size() - 1; i > 0; --i) {
    chain.push_back(placeIn(s, s.open[i - 1].file, s.open[i].openedAt));
  }
  return whereLines(chain, true);
}

// Opens the file at `path` (listed as `file`, or kNoFile) to scan its includes; false when the
// walk failed.
bool descendInto(FileReader& files, PageSources& s, size_t file, const std::string& path,
                 const char* openedAt, bool markdown) {
  enterFile(files, &s.chain, path);
  PageError error;
  FileText text = readWholeFile(files, path, &error);
  if (!text) {
    fail(s, std::move(error));
    return false;
  }
  if (file == kNoFile) {
    // Only the page itself is left unlisted, and reading it is refused.
    fail(s, PageError::fault("input and output file must be different!"));
    return false;
  }
  s.files[file].text = text;
  PageSources::OpenFile open{file, nullptr, openedAt, nullptr, 0};
  if (markdown) {
    // Only the include tags that the Markdown keeps as tags count, not those in code; the text
    // is rendered for them only when it holds one at all. One that cannot be rendered is
    // reported where it is read.
    if (textHolds(text->text, text->size, kIncludeTag)) {
      PageError ignored;
      open.markdown = markdownSource(files, s, path, &ignored);
    }
    if (open.markdown && !open.markdown->includeTags.empty()) {
      open.nextTag = open.markdown->includeTags[0];
      open.nextMarkdownTag = 1;
    }
  } else {
    open.nextTag = findTag(text->text, kIncludeTag);
  }
  s.open.push_back(std::move(open));
  return true;
}

// The include tag after the one that ends at `after` in the open file `top`; null for none.
const char* nextIncludeTag(PageSources::OpenFile& top, const char* after) {
  if (!top.markdown) return findTag(after, kIncludeTag);
  const std::vector<const char*>& tags = top.markdown->includeTags;
  return top.nextMarkdownTag < tags.size() ? tags[top.nextMarkdownTag++] : nullptr;
}

// Begins scanning the includes of the next root (the template, then each content file);
// false when there is none left or the walk failed.
bool openNextRoot(FileReader& files, PageSources& s) {
  while (s.nextRoot < s.roots.size()) {
    bool isTemplate = s.nextRoot == 0 && s.templateIsRoot;
    size_t file = s.roots[s.nextRoot++];
    const SourceFile& source = s.files[file];
    // A content file that does not exist, or is a folder, is reported where it is read; the
    // template is read here whatever it is.
    if (!isTemplate && (!source.exists || source.status.kind == FileKind::Directory)) continue;
    if (source.exists && !s.scanned.insert(source.status.identity).second) continue;
    bool markdown = !isTemplate && isMarkdownPath(source.path);
    return descendInto(files, s, file, source.path, nullptr, markdown);
  }
  return false;
}

// What follows an included file once it has been listed: its own includes are scanned (once,
// and not those of a folder), and one that another page writes is refused. False when the
// walk failed.
bool followInclude(FileReader& files, PageSources& s, const PageSources::Met& met) {
  if (met.known) {
    if (met.status.kind == FileKind::Directory || !s.scanned.insert(met.status.identity).second) {
      return true;
    }
    return descendInto(files, s, met.file, met.path, met.tag, false);
  }
  if (const WrittenFile* written = writtenFileAt(files, met.path, nullptr)) {
    fail(s, writtenFileError(*written));
    return false;
  }
  return true;
}

// Goes on scanning includes until one more file is listed; returns it, or kNoFile when the
// scan is over. A file is followed only when the next one is asked for, so that the check that
// stops at a newer file reads nothing after it.
size_t scanOn(FileReader& files, PageSources& s) {
  if (s.hasPending) {
    s.hasPending = false;
    if (!followInclude(files, s, s.pending)) return kNoFile;
  }
  while (!s.complete) {
    if (s.open.empty()) {
      if (!openNextRoot(files, s)) s.complete = true;
      continue;
    }
    PageSources::OpenFile& top = s.open.back();
    const char* tag = top.nextTag;
    if (!tag) {
      s.open.pop_back();
      leaveFile(&s.chain);
      continue;
    }
    const char* name = tag + sizeof kIncludeTag - 1;
    // The name ends where the renderer ends a tag argument.
    const char* nameEnd = argumentEnd(name, nullptr);
    if (name == nameEnd) {
      fail(s, PageError::fault("missing file name for INCLUDE-tag in input HTML template")
                  .at(walkWhere(s, tag)));
      break;
    }
    top.nextTag = nextIncludeTag(top, nameEnd);
    PageSources::Met met;
    met.path = includePath(s.inputPath, s.inputDir, std::string(name, nameEnd));
    met.tag = tag;
    met.known = cachedFileStatus(files, met.path, &met.status);
    if (met.known && s.chain.identities.count(met.status.identity)) {
      fail(s, recursionError(met.path).at(walkWhere(s, tag)));
      break;
    }
    bool isNew;
    met.file = listFile(files, s, SourceRole::Include, met.path, top.file, tag, &isNew);
    if (isNew) {
      s.pending = std::move(met);
      s.hasPending = true;
      return s.pending.file;
    }
    if (!followInclude(files, s, met)) break;
  }
  return kNoFile;
}

}  // namespace

void startPageSources(SourceRequest request, PageSources* sources) {
  PageSources& s = *sources;
  s = PageSources();
  s.inputPath = std::move(request.inputPath);
  s.inputDir = std::move(request.inputDir);
  s.menuPath = std::move(request.menuPath);
  s.menuTemplatePath = std::move(request.menuTemplatePath);
  s.copyPath = std::move(request.copyPath);
  if (request.output) {
    s.hasOutput = true;
    s.output = *request.output;
  }
  s.contents.reserve(request.contentFiles.size() + 1);
  bool templatePlaced = false;
  for (auto& entry : request.contentFiles) {
    if (!templatePlaced && entry.first >= kTemplateSortKey) {
      s.contents.push_back(NamedContent{"", s.inputPath, true});
      templatePlaced = true;
    }
    s.contents.push_back(NamedContent{entry.first, std::move(entry.second), false});
  }
  if (!templatePlaced && s.copyPath.empty())
    s.contents.push_back(NamedContent{"", s.inputPath, true});
}

size_t nextSource(FileReader& files, PageSources& s) {
  if (!s.copyPath.empty()) {
    // A copy is made from its file alone, and nothing is scanned in it.
    if (s.complete) return kNoFile;
    s.complete = true;
    bool isNew;
    return listFile(files, s, SourceRole::Copied, s.copyPath, kNoFile, nullptr, &isNew);
  }
  size_t menuFiles = s.menuPath.empty() ? 0 : 2;
  while (!s.complete && s.nextNamed < menuFiles + s.contents.size()) {
    size_t named = s.nextNamed++;
    SourceRole role;
    const std::string* path;
    if (named < menuFiles) {
      role = named == 0 ? SourceRole::MenuFile : SourceRole::MenuTemplate;
      path = named == 0 ? &s.menuPath : &s.menuTemplatePath;
    } else {
      const NamedContent& content = s.contents[named - menuFiles];
      role = content.isTemplate ? SourceRole::Template : SourceRole::Content;
      path = &content.path;
    }
    bool isNew;
    size_t file = listFile(files, s, role, *path, kNoFile, nullptr, &isNew);
    // The template's includes are scanned first, then those of each content file.
    if (file != kNoFile && role == SourceRole::Template) {
      s.roots.insert(s.roots.begin(), file);
      s.templateIsRoot = true;
    } else if (file != kNoFile && role == SourceRole::Content) {
      s.roots.push_back(file);
    }
    if (isNew) return file;
  }
  if (s.complete) return kNoFile;
  return scanOn(files, s);
}

void completeSources(FileReader& files, PageSources& sources) {
  while (nextSource(files, sources) != kNoFile) {
  }
}

const std::string* contentPath(const PageSources& sources, const std::string& label) {
  for (const NamedContent& content : sources.contents) {
    if (!content.isTemplate && content.label == label) return &content.path;
  }
  return nullptr;
}

FileText sourceText(FileReader& files, const PageSources& sources, const std::string& path,
                    PageError* error) {
  auto found = sources.byPath.find(pathKey(path));
  if (found != sources.byPath.end() && sources.files[found->second].text) {
    return sources.files[found->second].text;
  }
  return readWholeFile(files, path, error);
}

std::shared_ptr<const MarkdownContent> markdownSource(FileReader& files, const PageSources& sources,
                                                      const std::string& path, PageError* error) {
  auto found = sources.byPath.find(pathKey(path));
  if (found != sources.byPath.end()) {
    auto kept = sources.markdown.find(found->second);
    if (kept != sources.markdown.end()) {
      if (!kept->second.content) *error = kept->second.error;
      return kept->second.content;
    }
  }
  FileText text = sourceText(files, sources, path, error);
  if (!text) return nullptr;
  MarkdownRendering rendering = renderMarkdownContent(text, displayPath(path));
  if (!rendering.content) *error = rendering.error;
  std::shared_ptr<const MarkdownContent> content = rendering.content;
  if (found != sources.byPath.end()) sources.markdown.emplace(found->second, std::move(rendering));
  return content;
}

std::string sourceWhere(const PageSources& sources, size_t file, const char* at, bool withSource) {
  std::vector<Place> chain{placeIn(sources, file, at)};
  for (const SourceFile* source = &sources.files[file];
       source->role == SourceRole::Include && source->namedIn != kNoFile;) {
    chain.push_back(placeIn(sources, source->namedIn, source->tag));
    source = &sources.files[source->namedIn];
  }
  return whereLines(chain, withSource);
}

bool madeFrom(const PageSources& sources, const FileIdentity& identity) {
  return sources.byIdentity.count(identity) != 0;
}

const SourceFile* changedMappedSource(const PageSources& sources) {
  for (const SourceFile& file : sources.files) {
    if (file.text && mappedTextChanged(*file.text)) return &file;
  }
  return nullptr;
}

uint64_t sourcesDigest(const PageSources& sources) {
  WordDigest digest;
  digest.add(sources.files.size());
  for (const SourceFile& file : sources.files) {
    digest.add(file.path.data(), file.path.size());
    digest.add(file.exists ? 1 + static_cast<uint64_t>(file.status.kind) : 0);
    if (!file.exists) continue;
    digest.add(file.status.identity.device);
    digest.add(file.status.identity.index);
    digest.add(static_cast<uint64_t>(file.status.size));
    digest.add(static_cast<uint64_t>(file.status.modifiedNanos));
  }
  return digest.hash;
}
