#include "check/batch_links.h"

#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "batch/parallel_lines.h"
#include "check/link_check.h"
#include "check/link_memory.h"
#include "check/link_source.h"
#include "links/site_entries.h"
#include "page/page_inputs.h"
#include "text/messages.h"
#include "text/page_error.h"
#include "text/shown_text.h"

namespace {

// Fewer pages than this are examined on one thread.
const size_t kPagesForThreads = 64;

// A site entry's kind as the memory of the last check keeps it.
char kindLetter(SiteEntries::Kind kind) {
  return kind == SiteEntries::Kind::File ? 'F' : kind == SiteEntries::Kind::Folder ? 'D' : 'N';
}

// A page or image outside the batch whose ids a fragment may name: it may have changed
// unseen, so the pages that link to it are read again.
bool holdsIdsOutsideBatch(const std::string& path, const KnownFiles& made) {
  if (made.kind(path) != SiteEntries::Kind::None) return false;
  std::string::size_type dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension == "html" || extension == "htm" || extension == "xhtml" || extension == "svg";
}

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
                        LineWorkers* workers, FileCache& cache, SettingsOf settingsOf,
                        const LinksChecked* kept) {
  LinkCheckResult result = checkLinks(site, pages, workers);
  LinksChecked checked;
  checked.pages = pages.size() - result.unreadable.size() + (kept ? kept->pages : 0);
  checked.links = result.links + (kept ? kept->links : 0);
  checked.external = result.external + (kept ? kept->external : 0);
  checked.broken = result.broken.size();
  checked.pageLinks = std::move(result.pageLinks);
  checked.pageExternal = std::move(result.pageExternal);
  for (const BrokenLink& link : result.broken) checked.brokenPages.insert(link.page);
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
  if (!line.filledIn() && line.text.find("-wb") == std::string_view::npos) return false;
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
                             LineWorkers* workers, bool remember) {
  LinkSite site(plan.fileSystem);
  for (const PlannedLine& line : plan.lines) {
    std::string path;
    if (line.scanned && line.refusal.empty() && line.writesOutput &&
        sitePathOf(std::string(line.written[0].path), plan.workAbsolute, &path)) {
      site.made.push_back(path);
    }
  }
  // Every page as it is now (a page that neither exists nor was made now has no links).
  struct Candidate {
    size_t line = 0;
    CheckedPage page;
    bool exists = false;
    FileStatus status;
  };
  std::vector<Candidate> candidates;
  for (size_t i : lines) {
    Candidate candidate;
    candidate.line = i;
    candidate.page.file = std::string(plan.lines[i].written[0].path);
    if (!sitePathOf(candidate.page.file, plan.workAbsolute, &candidate.page.sitePath)) continue;
    candidates.push_back(std::move(candidate));
  }
  std::atomic<size_t> next{0};
  auto examine = [&](size_t) {
    for (size_t k = next++; k < candidates.size(); k = next++) {
      Candidate& c = candidates[k];
      c.exists = plan.fileSystem.stat(c.page.file, &c.status, nullptr) &&
                 c.status.kind == FileKind::Regular;
    }
  };
  if (workers && workers->count() > 1 && candidates.size() >= kPagesForThreads) {
    workers->start(examine);
    workers->wait();
  } else {
    examine(0);
  }
  // What the last check found: a page as it was then, with no broken link, whose targets are
  // what they were, is not read again.
  std::string memoryFile = linkMemoryFile(plan.record.file);
  LinkMemory memory;
  if (remember && !plan.record.file.empty()) memory = readLinkMemory(plan.fileSystem, memoryFile);
  KnownFiles made(site.made);
  FolderEntries folder(plan.fileSystem, site.folder);
  EitherEntries either(made, folder);
  std::vector<char> kindNow(memory.targets.size(), 0);
  auto currentKind = [&](uint32_t target) {
    if (!kindNow[target]) kindNow[target] = kindLetter(either.kind(memory.targets[target]));
    return kindNow[target];
  };
  auto sameOutput = [](const RememberedPage& page, const FileStatus& status) {
    return page.size == status.size && page.modifiedNanos == status.modifiedNanos &&
           page.identity == status.identity;
  };
  std::unordered_set<std::string> outputChanged;
  for (const Candidate& c : candidates) {
    auto known = memory.pages.find(c.page.sitePath);
    if (known == memory.pages.end() || !sameOutput(known->second, c.status)) {
      outputChanged.insert(c.page.sitePath);
    }
  }
  std::vector<CheckedPage> pages;
  std::vector<size_t> pageLines;
  LinksChecked kept;
  std::unordered_map<std::string, RememberedPage> remembered;
  for (const Candidate& c : candidates) {
    if (!c.exists) continue;
    auto known = memory.pages.find(c.page.sitePath);
    bool again = !remember || known == memory.pages.end() || known->second.broken ||
                 outputChanged.count(c.page.sitePath);
    for (size_t t = 0; !again && t < known->second.targets.size(); ++t) {
      uint32_t target = known->second.targets[t];
      const std::string& name = memory.targets[target];
      again = currentKind(target) != memory.kinds[target] || outputChanged.count(name) ||
              (holdsIdsOutsideBatch(name, made));
    }
    if (again) {
      pages.push_back(c.page);
      pageLines.push_back(c.line);
      continue;
    }
    kept.pages += 1;
    kept.links += known->second.links;
    kept.external += known->second.external;
    remembered.emplace(c.page.sitePath, std::move(known->second));
  }
  LinksChecked checked = checkPages(
      site, pages, workers, plan.shared->files,
      [&](size_t k, Settings* settings) {
        scanLineSettings(plan, plan.lines[pageLines[k]], settings);
      },
      &kept);
  if (!remember || plan.record.file.empty()) return checked;
  // What this check found, for the next.
  if (pages.empty() && remembered.size() == memory.pages.size()) return checked;
  LinkMemory now;
  for (auto& entry : remembered) {
    RememberedPage page = std::move(entry.second);
    for (uint32_t& target : page.targets) {
      target = now.numberOf(memory.targets[target], currentKind(target));
    }
    now.pages.emplace(entry.first, std::move(page));
  }
  std::unordered_map<std::string, const FileStatus*> statusOf;
  for (const Candidate& c : candidates) statusOf.emplace(c.page.sitePath, &c.status);
  for (size_t k = 0; k < checked.sitePaths.size(); ++k) {
    RememberedPage page;
    const FileStatus& status = *statusOf[checked.sitePaths[k]];
    page.size = status.size;
    page.modifiedNanos = status.modifiedNanos;
    page.identity = status.identity;
    page.broken = checked.brokenPages.count(k) != 0;
    page.links = checked.pageLinks[k];
    page.external = checked.pageExternal[k];
    for (const std::string& target : checked.targets[k]) {
      page.targets.push_back(now.numberOf(target, kindLetter(either.kind(target))));
    }
    now.pages[checked.sitePaths[k]] = std::move(page);
  }
  std::string err;
  writeLinkMemory(plan.fileSystem, memoryFile, now, &err);
  return checked;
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
  return checkPages(
      site, pages, nullptr, cache,
      [&](size_t, Settings* pageSettings) { *pageSettings = settings; }, nullptr);
}

int statusAfterCheck(const RunOptions& run, int status, const LinksChecked& checked) {
  if (run.links == LinkChecking::Error && checked.broken > 0) return 1;
  return status;
}

bool checksLinks(const RunOptions& run, const Settings& common) {
  if (run.links == LinkChecking::Off || !common.warnBrokenLinks) return false;
  // A batch made one page at a time (-p, as make starts it) is checked as a page made alone is.
  return (!run.batchPath.empty() && run.pages.empty()) || run.links != LinkChecking::Default;
}
