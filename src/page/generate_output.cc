#include "page/generate_output.h"

#include <algorithm>
#include <utility>

#include "lists/page_paths.h"
#include "page/dep_file.h"
#include "page/list_page.h"
#include "page/output_file.h"
#include "page/output_folder.h"
#include "page/page_inputs.h"
#include "page/up_to_date.h"
#include "template/render_template.h"
#include "text/location.h"

namespace {

// Begins the walk over the page's sources, as its settings name them.
void startSources(Page& page) {
  const OutputTarget& output = page.outputTarget;
  startPageSources(
      sourceRequestOf(page.settings, output.exists ? &output.status.identity : nullptr),
      &page.sources);
}

// What rendering the page reads, taken from its settings, sources and tables.
RenderInput renderInputOf(const Page& page) {
  const Settings& settings = page.settings;
  std::string normal;
  std::string root = normalPagePath(settings.outputPath, &normal) ? rootPath(normal) : "";
  return RenderInput{page.sources,
                     settings.outputPath,
                     settings.sitePrefix,
                     page.metaTags,
                     settings.warnUndefinedMetaTag,
                     MenuOptions{page.menu.get(), settings.outputPath, settings.warnEmptyMenuLink,
                                 settings.warnMenuWithoutFile,
                                 page.lists ? page.lists->menuTitles : nullptr, root},
                     page.lists};
}

// The files beside its own that a page's dependency file names: those of the pages its lists
// show.
const std::vector<std::string>* extraDependencies(const Page& page) {
  return page.lists ? &page.lists->dependencies : nullptr;
}

const char kCannotCreate[] = "can not create output file";

// What a page found up to date is, for the record.
void noteUpToDate(Page& page, uint64_t digest) {
  page.written.output = page.outputTarget.exists;
  page.written.outputStatus = page.outputTarget.status;
  page.written.sources = digest;
}
const char kCannotWrite[] = "can not write output file";

// Included files that are missing: rendering passed over their tags, but the up-to-date check
// will count them as newer.
void warnAboutMissingIncludes(Page& page) {
  const PageSources& sources = page.sources;
  for (const SourceFile& file : sources.files) {
    if (!file.included || file.exists) continue;
    writeWarning(page.messages,
                 "included file " + displayPath(file.path) +
                     " does not exist: the page will be made again on every run until it "
                     "exists or its Include tag is removed",
                 sourceWhere(sources, file.namedIn, file.tag, false));
  }
}

// Throws when a mapped file that the page was made from has changed while it was in use.
void requireUnchangedTexts(const Page& page) {
  const FileData* changed = nullptr;
  if (const SourceFile* source = changedMappedSource(page.sources)) {
    changed = source->text.get();
  } else if (page.menu && page.menu->menuFile && mappedTextChanged(*page.menu->menuFile)) {
    changed = page.menu->menuFile.get();
  }
  if (changed) {
    throw PageError::fault("Read error, file: " + displayPath(changed->path) +
                           " (it changed while it was read)");
  }
}

// Makes the page; false when, in a batch's first pass, its files turn out to hold tags of lists
// (in a file it includes: its template and content files are looked at before): the page is
// then left to the second pass, nothing written.
bool makeThePage(Page& page) {
  const Settings& settings = page.settings;
  SharedInputs& shared = *page.shared;
  writeProgress(page.messages, "generating file " + displayPath(settings.outputPath) + " ... ",
                true);
  // Made first, so that its time is the file system's time before any input is read; any
  // input changed after that moment will be newer than the page.
  makeFolderOf(shared.fileSystem, settings.outputPath, "output file", &page.written.foldersMade);
  page.output.open(shared.fileSystem, page.outputTarget, settings.outputPath);
  if (!shared.batch) {
    // A one-page run reads its files afresh for the page: what the check read may have changed
    // since.
    clearFileCache(shared.files);
    startSources(page);
  } else {
    // A batch reads each file once: the page may be made from a text read when the batch
    // began.
    page.output.readsBeganAt(shared.readsBeganNanos);
  }
  collectMetaTags(page.files, page.sources, givenMetaTags(page), &page.metaTags);
  if (!settings.menuPath.empty()) {
    page.menu = sharedMenu(*page.shared, page.files, settings.menuPath, settings.menuTemplatePath);
    if (settings.warnMenuBlanks) {
      for (const MenuWarning& warning : page.menu->blankWarnings) {
        writeWarning(page.messages, warning.message, warning.where);
      }
    }
    // A menu that takes titles from pages is one of lists, which only a batch has.
    if (!page.probe && !page.lists && takesTitlesFromPages(*page.menu)) looksAtLists(page);
  }
  if (page.probe) {
    // Read whole now, while the page's temporary file is there, as rendering would read it.
    completeSources(page.files, page.sources);
    if (looksAtLists(page)) {
      page.output.discard();
      return false;
    }
  }
  if (page.lists) {
    if (!page.lists->error.empty()) throw PageError::fault(page.lists->error);
    for (const std::string& warning : page.lists->warnings)
      writeWarning(page.messages, warning, "");
  }
  PageError error;
  FileText text = sourceText(page.files, page.sources, settings.inputPath, &error);
  if (!text) throw error;
  page.output.requireOpen(kCannotCreate);
  renderTemplate(renderInputOf(page), page.render, page.files, page.output.sink, page.messages,
                 text);
  // The walk goes on over what rendering passed over, so that a page whose template cannot be
  // walked whole is refused at once, not only once the page exists.
  completeSources(page.files, page.sources);
  requireUnchangedTexts(page);
  if (page.sources.failed) throw page.sources.failure;
  warnAboutIncludedDefinitions(page.sources, page.messages);
  commitPageAndDepFile(page.settings, page.sources, *page.shared, page.output, kCannotWrite,
                       &page.written, extraDependencies(page));
  if (page.lists) page.written.sources = listPageDigest(page.written.sources, page.lists->digest);
  writeProgress(page.messages, "done.\n", false);
  warnAboutMissingIncludes(page);
  return true;
}

// In a batch's first pass: the page's files were walked whole, their digest `digest`.
void noteWalked(Page& page, uint64_t digest) {
  if (!page.probe) return;
  page.probe->walkedWhole = true;
  page.probe->ownSources = digest;
}

// Up to date: says so with -v, and writes the dependency file of the page made from `sources`.
PageOutcome keepUpToDate(Page& page, const PageSources& sources, uint64_t digest) {
  if (page.settings.verbose) {
    writeMessage(page.messages, Stream::Out,
                 "file " + displayPath(page.settings.outputPath) + " is up-to-date, done.\n");
  }
  noteUpToDate(page, digest);
  if (!page.settings.depFilePath.empty()) {
    writeDepFile(page.settings, sources, *page.shared, &page.written, extraDependencies(page));
  }
  return PageOutcome::UpToDate;
}

// A page that lists pages, in a batch's second pass: made again unless its files are older than
// it, its settings unchanged, and the record says it was made from these files and shows what its
// lists show now; or, where it is made as make decides (byDates), unless the pages its lists show
// are older than it as well. The first pass's look at its files serves when it was made in this
// making; else it is walked now.
PageOutcome generateListPage(Page& page) {
  const PageLists& lists = *page.lists;
  const PageProbe* probed = page.probed;
  bool datesOk;
  uint64_t own;
  if (probed) {
    for (const MessageChunk& chunk : probed->kept().messages.chunks) {
      page.messages.chunks.push_back(chunk);
    }
    page.written.foldersMade = probed->kept().foldersMade;
    datesOk = probed->kept().ownUpToDate;
    own = probed->ownSources;
  } else {
    startSources(page);
    datesOk = !page.settingsChanged &&
              isUpToDate(page.outputTarget, page.settings.outputPath, page.sources, page.files,
                         page.settings.verbose ? &page.messages : nullptr);
    completeSources(page.files, page.sources);
    datesOk = datesOk && !page.sources.failed;
    own = sourcesDigest(page.sources);
  }
  uint64_t digest = listPageDigest(own, lists.digest);
  bool upToDate =
      datesOk && lists.error.empty() && page.recorded &&
      matchesRecordDigest(page.recorded, page.outputTarget, digest) &&
      (!lists.byDates || lists.newestDependency <= page.outputTarget.status.modifiedNanos);
  if (!upToDate) {
    if (probed) startSources(page);
    makeThePage(page);
    return PageOutcome::Made;
  }
  if (!probed) return keepUpToDate(page, page.sources, digest);
  PageSources walked;
  walked.files = probed->kept().walked;
  return keepUpToDate(page, walked, digest);
}

// In a batch's first pass: a page that lists pages is left to the second, once its files have
// been looked at; what it said from its `said`-th message on is said again there.
PageOutcome deferPage(Page& page, bool datesOk, size_t said) {
  PageProbe& probe = *page.probe;
  page.messages.chunks.resize(std::min(said, page.messages.chunks.size()));
  page.messages.progressOpen = false;
  DeferredPage& deferred = probe.keep();
  deferred.foldersMade = std::move(page.written.foldersMade);
  noteMetaTags(page, false);
  deferred.ownUpToDate = datesOk && !page.sources.failed;
  probe.ownSources = sourcesDigest(page.sources);
  probe.walkedWhole = !page.sources.failed;
  // Its files are not looked at again in this making: the second pass takes them over.
  deferred.walked = std::move(page.sources.files);
  page.sources.files.clear();
  for (SourceFile& file : deferred.walked) {
    file.text = nullptr;
    file.tag = nullptr;
  }
  deferred.messages = std::move(page.messages);
  page.messages = Messages();
  page.messages.direct = deferred.messages.direct;
  return PageOutcome::Deferred;
}

}  // namespace

PageOutcome generateOutput(Page& page) {
  if (page.lists) return generateListPage(page);
  startSources(page);
  bool datesOk = !page.settingsChanged &&
                 isUpToDate(page.outputTarget, page.settings.outputPath, page.sources, page.files,
                            page.settings.verbose ? &page.messages : nullptr);
  bool upToDate = datesOk && matchesRecord(page.recorded, page.outputTarget, page.sources);
  bool onlyLooked = page.probe && page.probe->collectOnly;
  // A page that lists pages is recorded with what its lists showed, and its sources' digest
  // with them: one that its record finds up to date by its own files alone listed none when it
  // was made from these very files, so it lists none now, and they are not looked at again.
  bool listsNone = upToDate && !onlyLooked && page.recorded && page.recorded->lists == 0;
  if (listsNone) {
    noteListingNone(page);
  } else if (upToDate || onlyLooked || (page.probe && mayListPages(page))) {
    // Every file of the page is looked at, for the tags of lists: in a batch a page that has
    // them is made after the others, and a page made alone must not be taken for up to date.
    completeSources(page.files, page.sources);
    if (looksAtLists(page) || onlyLooked) {
      return deferPage(page, datesOk, page.messages.chunks.size());
    }
  }
  if (!upToDate) {
    size_t said = page.messages.chunks.size();
    bool made;
    try {
      made = makeThePage(page);
    } catch (const PageError&) {
      // A page that fails is listed all the same, with what its files define.
      noteMetaTags(page, false);
      throw;
    }
    if (!made) return deferPage(page, datesOk, said);
    noteMetaTags(page, true);
    noteWalked(page, page.written.sources);
    return PageOutcome::Made;
  }
  noteMetaTags(page, false);
  uint64_t digest = sourcesDigest(page.sources);
  noteWalked(page, digest);
  return keepUpToDate(page, page.sources, digest);
}
