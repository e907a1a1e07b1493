#include "check/batch_links.h"

#include <memory>
#include <utility>

#include "batch/parallel_lines.h"
#include "check/link_check.h"
#include "check/link_source.h"
#include "page/page_inputs.h"
#include "text/messages.h"
#include "text/page_error.h"
#include "text/shown_text.h"

namespace {

std::string plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The warning for `link` of the page written at `output`, from the settings `settings`.
// (`sources` walked, or null when the page's text could not be read again).
std::string brokenLinkWarning(FileReader& files, const Settings& settings, const BrokenLink& link,
                              const PageSources* sources, const std::string& text) {
  std::string where;
  if (sources) where = linkWhere(files, *sources, text.data(), text.size(), link.offset);
  if (!link.hint.empty()) where += hintLine("did you mean " + link.hint + "?");
  Messages messages;
  messages.direct = false;
  writeWarning(messages,
               "broken link " + link.value + " in page " + displayPath(settings.outputPath) + ": " +
                   link.problem,
               where);
  std::string lines;
  for (const MessageChunk& chunk : messages.chunks) lines += chunk.text;
  return lines;
}

// The text of the page at `file`, read again for the places of its broken links ("" when it
// cannot be).
std::string pageText(FileSystem& fileSystem, const std::string& file) {
  FileStatus status;
  std::unique_ptr<char[]> buffer;
  size_t size = 0;
  if (!fileSystem.stat(file, &status, nullptr) || status.kind != FileKind::Regular ||
      fileSystem.readWholeFile(file, true, static_cast<size_t>(status.size), &buffer, &size,
                               nullptr) != ReadOutcome::Read) {
    return std::string();
  }
  return std::string(buffer.get(), size);
}

// Writes the warnings of `checked` and the line that counts them.
void reportLinks(const LinksChecked& checked) {
  Messages messages;
  for (const auto& page : checked.warnings) writeMessage(messages, Stream::Err, page.second);
  if (checked.broken == 0) return;
  writeMessage(messages, Stream::Err,
               plural(checked.broken, "broken link", "broken links") + " (" +
                   plural(checked.links, "link", "links") + " in " +
                   plural(checked.pages, "page", "pages") + ", " +
                   std::to_string(checked.external) + " external, not fetched)\n");
}

// Checks `pages`, and makes the warning of each broken link; `settingsOf(k, settings)` gives the
// settings of page k (it throws their error when they cannot be scanned).
template <typename SettingsOf>
LinksChecked checkPages(const LinkSite& site, const std::vector<CheckedPage>& pages,
                        LineWorkers* workers, FileCache& cache, SettingsOf settingsOf) {
  LinkCheckResult result = checkLinks(site, pages, workers);
  LinksChecked checked;
  checked.pages = pages.size() - result.unreadable.size();
  checked.links = result.links;
  checked.external = result.external;
  checked.broken = result.broken.size();
  FileReader files;
  files.cache = &cache;
  for (size_t b = 0; b < result.broken.size();) {
    size_t k = result.broken[b].page;
    size_t end = b;
    while (end < result.broken.size() && result.broken[end].page == k) ++end;
    Settings settings;
    std::string text;
    try {
      settingsOf(k, &settings);
      text = pageText(site.fileSystem, pages[k].file);
    } catch (const PageError&) {
    }
    if (settings.outputPath.empty()) settings.outputPath = pages[k].file;
    PageSources sources;
    if (!text.empty()) {
      startPageSources(sourceRequestOf(settings, nullptr), &sources);
      completeSources(files, sources);
    }
    std::string warnings;
    for (; b < end; ++b) {
      warnings += brokenLinkWarning(files, settings, result.broken[b],
                                    text.empty() ? nullptr : &sources, text);
    }
    checked.warnings.emplace_back(pages[k].file, std::move(warnings));
  }
  reportLinks(checked);
  return checked;
}

bool silences(const BatchLine& line) {
  if (!line.filledIn && line.text.find("-wb") == std::string_view::npos) return false;
  for (const std::string& arg : lineArguments(line)) {
    if (arg == "-wb") return true;
  }
  return false;
}

}  // namespace

std::vector<size_t> checkedLines(const BatchPlan& plan) {
  std::vector<size_t> lines;
  if (!plan.common.warnBrokenLinks) return lines;
  for (size_t i = 0; i < plan.lines.size(); ++i) {
    const PlannedLine& line = plan.lines[i];
    if (!line.scanned || !line.refusal.empty() || !line.writesOutput) continue;
    if (silences(line.line)) continue;
    lines.push_back(i);
  }
  return lines;
}

LinksChecked checkBatchLinks(BatchPlan& plan, const std::vector<size_t>& lines,
                             LineWorkers* workers) {
  LinkSite site(plan.fileSystem);
  for (const PlannedLine& line : plan.lines) {
    std::string path;
    if (line.scanned && line.refusal.empty() && line.writesOutput &&
        sitePathOf(line.writes[0], plan.workAbsolute, &path)) {
      site.made.push_back(path);
    }
  }
  std::vector<CheckedPage> pages;
  std::vector<size_t> pageLines;
  for (size_t i : lines) {
    CheckedPage page;
    page.file = plan.lines[i].writes[0];
    if (!sitePathOf(page.file, plan.workAbsolute, &page.sitePath)) continue;
    // A page that neither exists nor was made now (its line failed) has no links to check.
    FileStatus status;
    if (!plan.fileSystem.stat(page.file, &status, nullptr)) continue;
    pages.push_back(std::move(page));
    pageLines.push_back(i);
  }
  return checkPages(site, pages, workers, plan.shared->files, [&](size_t k, Settings* settings) {
    scanLineSettings(plan, plan.lines[pageLines[k]], settings);
  });
}

LinksChecked checkPageLinks(const Settings& settings, FileSystem& fileSystem) {
  LinkSite site(fileSystem);
  std::string workAbsolute;
  if (!fileSystem.realPath(".", &workAbsolute)) workAbsolute.clear();
  CheckedPage page;
  page.file = nativePath(settings.outputPath);
  std::vector<CheckedPage> pages;
  if (sitePathOf(nativePath(settings.outputPath), workAbsolute, &page.sitePath)) {
    site.made.push_back(page.sitePath);
    pages.push_back(std::move(page));
  }
  FileCache cache(fileSystem);
  return checkPages(site, pages, nullptr, cache,
                    [&](size_t, Settings* pageSettings) { *pageSettings = settings; });
}

int statusAfterCheck(const RunOptions& run, int status, const LinksChecked& checked) {
  if (run.links == LinkChecking::Error && checked.broken > 0) return 1;
  return status;
}

bool checksLinks(const RunOptions& run, const Settings& common) {
  if (run.links == LinkChecking::Off || !common.warnBrokenLinks) return false;
  return !run.batchPath.empty() || run.links != LinkChecking::Default;
}
