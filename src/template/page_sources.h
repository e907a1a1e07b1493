// What one page is made from: every file, each once, in the order the up-to-date check compares
// them (the menu file and the menu template file, the content files by label with the template
// among them, then the files that the template and the content files include, depth first), with
// its status, its text and the tag that named it. One walk fills it, a file at a time, so that
// the up-to-date check reads no further than its first newer file; rendering, messages, the
// dependency file and a batch's release of texts read what it found.
#ifndef VELMORA_TEMPLATE_PAGE_SOURCES_H_
#define VELMORA_TEMPLATE_PAGE_SOURCES_H_

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "template/content_files.h"
#include "template/includes.h"
#include "template/markdown_content.h"
#include "text/read_file.h"

/// How a file of the page was named first; a file copied as it is (-a) is the one source of
/// its copy.
enum class SourceRole { MenuFile, MenuTemplate, Template, Content, Include, Copied };

/// Stands for "no file" where a file index is expected.
constexpr size_t kNoFile = static_cast<size_t>(-1);

/// One file the page is made from.
struct SourceFile {
  SourceRole role = SourceRole::Include;
  std::string path;  ///< as named first: on the command line, or made from an include name
  bool exists = false;
  FileStatus status;  ///< when it exists
  FileText text;      ///< when the walk has read it, to find its includes
  /// An include tag names it, also when the command line named it first: then a missing one
  /// is a missing included file all the same.
  bool included = false;
  size_t namedIn = kNoFile;   ///< for an included file: the file whose tag named it first
  const char* tag = nullptr;  ///< that tag, in the text of `namedIn`
};

/// The template or a content file, in the order meta-tags are collected: by label, the
/// template among them.
struct NamedContent {
  std::string label;  ///< empty for the template
  std::string path;
  bool isTemplate = false;
};

/// What the page's command line names.
struct SourceRequest {
  std::string copyPath;  ///< a file copied as it is: the one source of its copy
  std::string inputPath;
  std::string inputDir;
  ContentFileMap contentFiles;
  std::string menuPath;  ///< empty for none
  std::string menuTemplatePath;
  const FileIdentity* output = nullptr;  ///< the page it replaces, which is no source of its own
};

/// The sources of one page, and the walk that finds them.
struct PageSources {
  std::string inputPath;
  std::string inputDir;
  std::vector<NamedContent> contents;
  std::vector<SourceFile> files;  ///< in the order the walk met them
  bool complete = false;          ///< the walk is over: every file is listed, or it failed
  bool failed = false;
  PageError failure;  ///< why the walk failed, after the files listed before it

  // The walk's state: the files of the command line still to be listed, the files whose
  // includes are still to be scanned, and the files open on the way down.
  struct OpenFile {
    size_t file;
    const char* nextTag;   ///< the next include tag in its text; null when it has no more
    const char* openedAt;  ///< the tag in the file above that led to it
    /// For a Markdown content file: its include tags that count, which `nextTag` goes through.
    std::shared_ptr<const MarkdownContent> markdown;
    size_t nextMarkdownTag = 0;
  };
  std::string menuPath;  ///< empty for none
  std::string menuTemplatePath;
  std::string copyPath;       ///< for a copy: the copied file, listed first and alone
  size_t nextNamed = 0;       ///< the menu files (when there is a menu), then `contents`
  std::vector<size_t> roots;  ///< the template first, then the content files
  bool templateIsRoot = false;
  size_t nextRoot = 0;
  std::vector<OpenFile> open;
  struct Met {  ///< an included file as the walk met it
    size_t file = kNoFile;
    std::string path;
    const char* tag = nullptr;
    bool known = false;
    FileStatus status;
  };
  Met pending;  ///< the file listed last, to be followed before the walk goes on
  bool hasPending = false;
  IncludeChain chain;
  std::set<FileIdentity> scanned;
  bool hasOutput = false;
  FileIdentity output;

  // Lookups: a file by its identity, and by every spelling that named it.
  std::map<FileIdentity, size_t> byIdentity;
  std::unordered_map<std::string, size_t> byPath;

  /// The Markdown content files rendered for the page, by file index: each is rendered once,
  /// when the walk, the meta-tags or the renderer first needs it, and let go with the page.
  /// Filled by the page's one thread, through markdownSource.
  mutable std::unordered_map<size_t, MarkdownRendering> markdown;
};

/// Begins the walk over the sources that `request` names (taken over); nothing is examined yet.
void startPageSources(SourceRequest request, PageSources* sources);

/// Lists the next file: returns its index, or kNoFile when the walk is over (see `failed`).
size_t nextSource(FileReader& files, PageSources& sources);

/// Runs the walk to its end.
void completeSources(FileReader& files, PageSources& sources);

/// The path of the content file under `label`; null when no content file has that label.
const std::string* contentPath(const PageSources& sources, const std::string& label);

/// The text of the file at `path` as the page sees it: the walk's, or else read through the
/// cache. Null when it cannot be read, with `error` saying why (with no place).
FileText sourceText(FileReader& files, const PageSources& sources, const std::string& path,
                    PageError* error);

/// The Markdown content file at `path` rendered, as the page renders it once; null when it
/// cannot be read or rendered, with `error` saying why (with its place, where it has one).
std::shared_ptr<const MarkdownContent> markdownSource(FileReader& files, const PageSources& sources,
                                                      const std::string& path, PageError* error);

/// Where the tag `at` in listed file `file` stands, and the tags that led to the file (the
/// "  at" and "  from" lines).
std::string sourceWhere(const PageSources& sources, size_t file, const char* at, bool withSource);

/// True when the page is made from the file `identity` (as far as the walk has gone).
bool madeFrom(const PageSources& sources, const FileIdentity& identity);

/// The digest of what the page is made from as the walk found it: each listed file's path,
/// kind, identity, size and date, in the order of the walk.
uint64_t sourcesDigest(const PageSources& sources);

/// The first listed file whose text is mapped and has changed on disk since; null when none.
const SourceFile* changedMappedSource(const PageSources& sources);

#endif  // VELMORA_TEMPLATE_PAGE_SOURCES_H_
