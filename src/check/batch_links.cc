#include "check/batch_links.h"

#include <map>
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

// The longest address a warning shows whole.
const size_t kLongestShown = 100;

std::string plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One broken link as its warning tells it: the same address with the same fault, written at
// the same place, is one warning for every page that shows it (a menu's or a footer's link).
struct Fault {
  std::string value, problem, where, hint;
  std::vector<std::string> pages;  ///< as -o names them
};

std::string warningText(const Fault& fault) {
  std::string pages;
  if (fault.pages.size() == 1) {
    pages = "page " + displayPath(fault.pages[0]);
  } else {
    pages = std::to_string(fault.pages.size()) + " pages (";
    for (size_t i = 0; i < fault.pages.size() && i < 3; ++i) {
      pages += (i ? ", " : "") + displayPath(fault.pages[i]);
    }
    if (fault.pages.size() > 3) pages += ", ...";
    pages += ")";
  }
  Messages messages;
  messages.direct = false;
  writeWarning(
      messages, "broken link " + fault.value + " in " + pages + ": " + fault.problem,
      fault.where + (fault.hint.empty() ? "" : hintLine("did you mean " + fault.hint + "?")));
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

// Writes the warnings of `faults` and the line that counts the broken links.
void reportLinks(const std::vector<Fault>& faults, const LinksChecked& checked) {
  Messages messages;
  for (const Fault& fault : faults) writeMessage(messages, Stream::Err, warningText(fault));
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
  for (const CheckedPage& page : pages) checked.sitePaths.push_back(page.sitePath);
  checked.targets = std::move(result.targets);
  FileReader files;
  files.cache = &cache;
  std::vector<Fault> faults;
  std::map<std::string, size_t> faultOf;  // by value, problem and place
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
    std::unique_ptr<LinkPlaces> places;
    if (!text.empty()) {
      startPageSources(sourceRequestOf(settings, nullptr), &sources);
      completeSources(files, sources);
      places = std::make_unique<LinkPlaces>(files, sources, text.data(), text.size());
    }
    std::string warnings;
    for (; b < end; ++b) {
      const BrokenLink& link = result.broken[b];
      Fault fault{link.value, link.problem, "", link.hint, {settings.outputPath}};
      if (places) fault.where = places->where(link.offset);
      warnings += warningText(fault);
      std::string key = fault.value + '\0' + fault.problem + '\0' + fault.where + '\0' + fault.hint;
      // A link found nowhere in the sources is told page by page.
      if (fault.where.empty()) key += '\0' + settings.outputPath;
      auto known = faultOf.find(key);
      if (known == faultOf.end()) {
        faultOf.emplace(key, faults.size());
        faults.push_back(std::move(fault));
      } else if (faults[known->second].pages.back() != settings.outputPath) {
        faults[known->second].pages.push_back(settings.outputPath);
      }
    }
    checked.warnings.emplace_back(settings.outputPath, std::move(warnings));
  }
  reportLinks(faults, checked);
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
