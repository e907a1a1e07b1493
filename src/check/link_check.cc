#include "check/link_check.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "batch/parallel_lines.h"
#include "links/link_hints.h"
#include "links/page_links.h"
#include "links/resolve_link.h"
#include "links/site_entries.h"

namespace {

// Fewer pages than this are checked on one thread.
const size_t kPagesForThreads = 64;

// What the site's folder holds, each path asked of the file system once (one per thread).
class RememberedEntries : public SiteEntries {
 public:
  explicit RememberedEntries(const SiteEntries& site) : site_(site) {}
  Kind kind(const std::string& path) const override {
    auto found = known_.find(path);
    if (found != known_.end()) return found->second;
    Kind kind = site_.kind(path);
    known_.emplace(path, kind);
    return kind;
  }

 private:
  const SiteEntries& site_;
  mutable std::unordered_map<std::string, Kind> known_;
};

// A fragment to look up once every page's ids are known.
struct FragmentLink {
  size_t offset = 0;
  std::string value;
  std::string target;  ///< the page it names, relative to the site's folder
  std::string fragment;
};

// What reading one page found.
struct PageFindings {
  bool read = false;
  std::string error;
  std::vector<std::string> ids;
  std::vector<BrokenLink> broken;
  std::vector<FragmentLink> fragments;
  std::vector<std::string> targets;
  size_t links = 0, external = 0;
};

bool readText(FileSystem& fileSystem, const std::string& path, std::unique_ptr<char[]>* text,
              size_t* size, std::string* err) {
  FileStatus status;
  if (!fileSystem.stat(path, &status, err)) return false;
  if (status.kind != FileKind::Regular) {
    *err = "not a regular file";
    return false;
  }
  return fileSystem.readWholeFile(path, true, static_cast<size_t>(status.size), text, size, err) ==
         ReadOutcome::Read;
}

// Files whose fragments name ids: pages, and SVG images.
bool holdsIds(const std::string& path) {
  std::string::size_type dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension == "html" || extension == "htm" || extension == "xhtml" || extension == "svg";
}

void checkPage(const SiteEntries& site, FileSystem& fileSystem, const CheckedPage& page,
               size_t index, PageFindings* findings) {
  std::unique_ptr<char[]> text;
  size_t size = 0;
  if (!readText(fileSystem, page.file, &text, &size, &findings->error)) return;
  findings->read = true;
  PageLinks links = findPageLinks(text.get(), size);
  text.reset();
  findings->ids = std::move(links.ids);
  LinkBase base = linkBase(page.sitePath, links.hasBase ? &links.base : nullptr);
  findings->links = links.links.size();
  findings->targets.reserve(links.links.size());
  for (PageLink& link : links.links) {
    LinkTarget target = resolveLink(link.value, base, site);
    if (!target.path.empty()) findings->targets.push_back(target.path);
    switch (target.verdict) {
      case LinkVerdict::External:
        ++findings->external;
        break;
      case LinkVerdict::Missing:
      case LinkVerdict::Broken:
        findings->broken.push_back(
            BrokenLink{index, link.offset, std::move(link.value), target.reason, target.path});
        break;
      case LinkVerdict::SamePage:
      case LinkVerdict::Found:
        if (target.hasFragment && !target.fragment.empty() && holdsIds(target.path)) {
          findings->fragments.push_back(
              FragmentLink{link.offset, std::move(link.value), target.path, target.fragment});
        }
        break;
    }
  }
  std::sort(findings->targets.begin(), findings->targets.end());
  findings->targets.erase(std::unique(findings->targets.begin(), findings->targets.end()),
                          findings->targets.end());
}

// The decoded text of a fragment, for messages.
std::string shownFragment(const std::string& value) {
  std::string::size_type hash = value.find('#');
  return hash == std::string::npos ? std::string() : value.substr(hash + 1);
}

}  // namespace

LinkCheckResult checkLinks(const LinkSite& site, const std::vector<CheckedPage>& pages,
                           LineWorkers* workers) {
  KnownFiles made(site.made);
  FolderEntries folder(site.fileSystem, site.folder);
  EitherEntries either(made, folder);
  std::vector<PageFindings> findings(pages.size());
  std::atomic<size_t> next{0};
  auto work = [&](size_t) {
    RememberedEntries remembered(either);
    for (size_t k = next++; k < pages.size(); k = next++) {
      checkPage(remembered, site.fileSystem, pages[k], k, &findings[k]);
    }
  };
  if (workers && workers->count() > 1 && pages.size() >= kPagesForThreads) {
    workers->start(work);
    workers->wait();
  } else {
    work(0);
  }

  LinkCheckResult result;
  result.targets.resize(pages.size());
  result.pageLinks.resize(pages.size());
  result.pageExternal.resize(pages.size());
  for (size_t k = 0; k < pages.size(); ++k) {
    result.targets[k] = std::move(findings[k].targets);
    result.pageLinks[k] = findings[k].links;
    result.pageExternal[k] = findings[k].external;
  }
  std::unordered_map<std::string, size_t> bySitePath;
  for (size_t k = 0; k < pages.size(); ++k) bySitePath.emplace(pages[k].sitePath, k);
  // The ids of the files outside the set that fragments name, each read once.
  struct OtherFile {
    bool read = false;
    std::vector<std::string> ids;
  };
  std::map<std::string, OtherFile> others;
  auto idsOf = [&](const std::string& path) -> const std::vector<std::string>* {
    auto page = bySitePath.find(path);
    if (page != bySitePath.end()) {
      const PageFindings& found = findings[page->second];
      return found.read ? &found.ids : nullptr;
    }
    auto known = others.find(path);
    if (known == others.end()) {
      OtherFile other;
      std::unique_ptr<char[]> text;
      size_t size = 0;
      std::string file = site.folder.empty() ? std::string() : site.folder + "\\";
      for (char c : path) file.push_back(c == '/' ? '\\' : c);
      std::string err;
      other.read = readText(site.fileSystem, file, &text, &size, &err);
      if (other.read) other.ids = findPageLinks(text.get(), size).ids;
      known = others.emplace(path, std::move(other)).first;
    }
    return known->second.read ? &known->second.ids : nullptr;
  };
  std::unique_ptr<NameHints> names;
  for (size_t k = 0; k < pages.size(); ++k) {
    PageFindings& found = findings[k];
    if (!found.read) {
      result.unreadable.emplace_back(k, found.error);
      continue;
    }
    result.links += found.links;
    result.external += found.external;
    std::vector<BrokenLink> broken = std::move(found.broken);
    for (BrokenLink& link : broken) {
      // `hint` holds the path looked for until here.
      std::string missing = std::move(link.hint);
      link.hint.clear();
      if (missing.empty()) continue;
      if (!names) names = std::make_unique<NameHints>(site.made);
      std::string near = names->nearest(missing);
      if (!near.empty()) link.hint = relativeLink(pages[k].sitePath, near);
    }
    for (const FragmentLink& link : found.fragments) {
      const std::vector<std::string>* ids = idsOf(link.target);
      if (!ids || findFragment(link.fragment, *ids) != FragmentMatch::Missing) continue;
      BrokenLink fault{k, link.offset, link.value,
                       "no element with id '" + shownFragment(link.value) + "'", ""};
      std::string near = NameHints(*ids).nearest(shownFragment(link.value));
      if (!near.empty()) {
        std::string value = link.value;
        fault.hint = value.substr(0, value.find('#') + 1) + near;
      }
      broken.push_back(std::move(fault));
    }
    std::sort(broken.begin(), broken.end(),
              [](const BrokenLink& a, const BrokenLink& b) { return a.offset < b.offset; });
    for (BrokenLink& link : broken) result.broken.push_back(std::move(link));
  }
  return result;
}

bool sitePathOf(const std::string& output, const std::string& workAbsolute, std::string* path) {
  std::string rest = output;
  auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
  bool absolute = (!rest.empty() && isSeparator(rest[0])) ||
                  (rest.size() >= 2 && rest[1] == ':' &&
                   ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z')));
  if (absolute) {
    std::string folder = workAbsolute;
    while (!folder.empty() && isSeparator(folder.back())) folder.pop_back();
    if (rest.size() <= folder.size() || !isSeparator(rest[folder.size()])) return false;
    for (size_t i = 0; i < folder.size(); ++i) {
      if (rest[i] != folder[i] && !(isSeparator(rest[i]) && isSeparator(folder[i]))) return false;
    }
    rest = rest.substr(folder.size() + 1);
  }
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !isSeparator(rest[i])) continue;
    std::string name = rest.substr(start, i - start);
    start = i + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (names.empty()) return false;
      names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  if (names.empty()) return false;
  path->clear();
  for (const std::string& name : names) {
    if (!path->empty()) path->push_back('/');
    *path += name;
  }
  return true;
}
