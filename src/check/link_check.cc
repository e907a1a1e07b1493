/*
 * Checks local links in two passes, because whether a fragment exists on another page can be told
 * only once that page's ids are known. examinePage settles what one page's bytes and the site's
 * targets can answer, and puts fragments of other pages aside. Ids then go into TargetIds, from
 * pages already examined or from files, before finishPage judges the fragments put aside and adds
 * hints. checkLinks runs this whole order on one thread. sitePathOf turns an output's name into
 * the path its page has within the site.
 */
#include "check/link_check.h"

#include <algorithm>

#include "links/page_links.h"
#include "links/resolve_link.h"
#include "text/messages.h"
#include "text/strings.h"

namespace {

// The decoded text of a fragment, for messages.
std::string shownFragment(const std::string& value) {
  std::string::size_type hash = value.find('#');
  // The text after the first '#' is returned unchanged, and a value without '#' gives an empty
  // string.
  return hash == std::string::npos ? std::string() : value.substr(hash + 1);
}

// The broken link of a fragment that names no id of `ids`, with the nearest id as its hint.
BrokenLink missingFragment(size_t offset, const std::string& value,
                           const std::vector<std::string>& ids) {
  BrokenLink fault;
  fault.offset = offset;
  fault.value = value;
  fault.problem = "no element with id '" + shownFragment(value) + "'";
  std::string near = NameHints(ids).nearest(shownFragment(value));
  // The link's own path is kept and only the fragment replaced: "guide.html#instal" with the
  // nearest id "install" gives "guide.html#install".
  if (!near.empty()) fault.hint = value.substr(0, value.find('#') + 1) + near;
  return fault;
}

}  // namespace

bool readPage(FileSystem& fileSystem, const std::string& path, std::unique_ptr<char[]>* text,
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

// Fills `findings` from bytes in memory, so the text may be freed afterwards. Fragments of this
// page are judged here, and those of other pages wait for finishPage.
void examinePage(const std::string& sitePath, const char* text, size_t size, TargetQueries& site,
                 PageFindings* findings) {
  findings->read = true;
  PageLinks links = findPageLinks(text, size);
  // The ids must be in place before the loop, which looks up same-page fragments in them.
  findings->ids = std::move(links.ids);
  LinkBase base = linkBase(sitePath, links.hasBase ? &links.base : nullptr);
  findings->links = links.links.size();
  findings->targets.reserve(links.links.size() + 4);
  // While `asked` is set, the site's queries record in it the targets they are asked about; it is
  // cleared after the loop so that later queries cannot write into this page's findings.
  site.asked = &findings->targets;
  for (PageLink& link : links.links) {
    LinkTarget target = resolveLink(link.value, base, site);
    switch (target.verdict) {
      case LinkVerdict::External:
        ++findings->external;
        break;
      case LinkVerdict::Missing:
      case LinkVerdict::Broken: {
        BrokenLink fault;
        fault.offset = link.offset;
        fault.value = std::move(link.value);
        fault.problem = std::move(target.reason);
        fault.missing = std::move(target.path);
        findings->broken.push_back(std::move(fault));
        break;
      }
      case LinkVerdict::SamePage:
      case LinkVerdict::Found:
        // A link with no fragment, with a bare '#', or to a path that holds no ids needs nothing
        // beyond the target being found.
        if (!target.hasFragment || target.fragment.empty() || !holdsIds(target.path)) break;
        if (target.verdict == LinkVerdict::SamePage) {
          if (findFragment(target.fragment, findings->ids) == FragmentMatch::Missing) {
            findings->broken.push_back(missingFragment(link.offset, link.value, findings->ids));
          }
          break;
        }
        findings->fragments.push_back(FragmentLink{link.offset, std::move(link.value),
                                                   site.numberOf(target.path),
                                                   std::move(target.fragment)});
        break;
    }
  }
  site.asked = nullptr;
  // Several links may ask about one target; sorting brings equal numbers together so that unique
  // leaves each once.
  std::sort(findings->targets.begin(), findings->targets.end());
  findings->targets.erase(std::unique(findings->targets.begin(), findings->targets.end()),
                          findings->targets.end());
}

// Reads a target's ids at most once. A failed read is remembered as null, so it is not tried again
// and finishPage reports no fragment of that target. Call this for every fragment's target before
// finishPage, since `of` only looks up.
void TargetIds::readIds(uint32_t target) {
  if (known_.count(target)) return;
  std::unique_ptr<char[]> text;
  size_t size = 0;
  std::string err;
  const std::vector<std::string>* ids = nullptr;
  if (readPage(targets_.fileSystem(), targets_.fileOf(targets_.path(target)), &text, &size, &err)) {
    // The list is held through a pointer, so the address stored in known_ stays good as read_
    // grows.
    auto& kept = read_[target];
    kept.reset(new std::vector<std::string>(findPageLinks(text.get(), size).ids));
    ids = kept.get();
  }
  known_[target] = ids;
}

const std::vector<std::string>* TargetIds::of(uint32_t target) const {
  auto found = known_.find(target);
  return found == known_.end() ? nullptr : found->second;
}

// The nearest name is kept for each missing path, even when there is none, so many pages with the
// same broken link cost one search. The relative link is made anew each time because it depends on
// the page that holds it.
std::string MissingHints::hint(const std::string& sitePath, const std::string& missing) {
  auto found = nearest_.find(missing);
  if (found == nearest_.end()) found = nearest_.emplace(missing, names_.nearest(missing)).first;
  return found->second.empty() ? std::string() : relativeLink(sitePath, found->second);
}

// Takes the broken links and fragments out of `findings`, so a second call would return nothing.
// The ids are left alone, since TargetIds may point at them for other pages. With null `hints`,
// missing files get no suggestion, but missing fragments still do.
std::vector<BrokenLink> finishPage(const std::string& sitePath, size_t page, PageFindings& findings,
                                   const TargetIds& ids, MissingHints* hints) {
  std::vector<BrokenLink> broken = std::move(findings.broken);
  findings.broken.clear();
  for (BrokenLink& link : broken) {
    if (!link.missing.empty() && hints) link.hint = hints->hint(sitePath, link.missing);
  }
  for (const FragmentLink& link : findings.fragments) {
    const std::vector<std::string>* targetIds = ids.of(link.target);
    // Null ids mean the target could not be read or was never looked up, so its fragments are
    // passed over rather than called missing.
    if (!targetIds || findFragment(link.fragment, *targetIds) != FragmentMatch::Missing) continue;
    broken.push_back(missingFragment(link.offset, link.value, *targetIds));
  }
  findings.fragments.clear();
  findings.fragments.shrink_to_fit();
  for (BrokenLink& link : broken) link.page = page;
  // Fragment faults were appended after the others; sorting by offset restores the order of the
  // file, and stability keeps faults at the same offset in the order they were found.
  std::stable_sort(broken.begin(), broken.end(),
                   [](const BrokenLink& a, const BrokenLink& b) { return a.offset < b.offset; });
  return broken;
}

LinkCheckResult checkLinks(const LinkSite& site, const std::vector<CheckedPage>& pages) {
  SiteTargets targets(site.fileSystem, site.folder, site.made);
  TargetQueries queries(targets);
  // Sized once and never resized, because `ids` below keeps pointers to the id lists inside its
  // elements.
  std::vector<PageFindings> findings(pages.size());
  for (size_t k = 0; k < pages.size(); ++k) {
    std::unique_ptr<char[]> text;
    size_t size = 0;
    if (!readPage(site.fileSystem, pages[k].file, &text, &size, &findings[k].error)) continue;
    examinePage(pages[k].sitePath, text.get(), size, queries, &findings[k]);
  }
  TargetIds ids(targets);
  for (size_t k = 0; k < pages.size(); ++k) {
    uint32_t number = targets.find(pages[k].sitePath);
    // If two pages share a site path, the first one's ids count. A page that could not be read is
    // entered with null.
    if (number != kNoTarget && !ids.has(number)) {
      ids.add(number, findings[k].read ? &findings[k].ids : nullptr);
    }
  }
  for (const PageFindings& found : findings) {
    for (const FragmentLink& link : found.fragments) ids.readIds(link.target);
  }
  NameHints names(site.made);
  MissingHints hints(names);
  LinkCheckResult result;
  // One entry for each page, so indexes match `pages`; an unreadable page keeps an empty list.
  result.targets.resize(pages.size());
  for (size_t k = 0; k < pages.size(); ++k) {
    PageFindings& found = findings[k];
    if (!found.read) {
      result.unreadable.emplace_back(k, found.error);
      continue;
    }
    result.links += found.links;
    result.external += found.external;
    for (uint32_t target : found.targets) result.targets[k].push_back(targets.path(target));
    for (BrokenLink& link : finishPage(pages[k].sitePath, k, found, ids, &hints)) {
      result.broken.push_back(std::move(link));
    }
  }
  return result;
}

// Gives the path relative to the work folder with '/' between names, or returns false and leaves
// `path` untouched when the output is outside that folder or names no file within it.
bool sitePathOf(const std::string& output, const std::string& workAbsolute, std::string* path) {
  std::string rest = output;
  auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
  // A letter and a colon count as absolute even with no separator after them, so such a name must
  // also begin with the work folder.
  bool absolute = (!rest.empty() && isSeparator(rest[0])) ||
                  (rest.size() >= 2 && rest[1] == ':' &&
                   ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z')));
  if (!absolute) {
    // Most outputs are written plainly: names apart by '/', none empty, "." or "..".
    bool plain = !rest.empty() && rest.back() != '/';
    // Running to i == size() lets the last name be tested like the others. In "docs/a.html" the
    // names end at 4 and 11, with lengths 4 and 6, so it is taken as it stands; "docs//a.html" has
    // an empty name and goes the longer way.
    for (size_t i = 0, start = 0; plain && i <= rest.size(); ++i) {
      if (i < rest.size() && rest[i] != '/') {
        plain = rest[i] != '\\';
        continue;
      }
      size_t length = i - start;
      plain = length > 0 &&
              !(rest[start] == '.' && (length == 1 || (length == 2 && rest[start + 1] == '.')));
      start = i + 1;
    }
    if (plain) {
      *path = std::move(rest);
      return true;
    }
  }
  if (absolute) {
    std::string folder = workAbsolute;
    while (!folder.empty() && isSeparator(folder.back())) folder.pop_back();
    // A separator must follow the folder's name: with "/work", "/work/a.html" passes, but
    // "/work2/a.html" does not, nor does "/work" itself.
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
      // Climbing above the work folder fails even if a later name would lead back in:
      // "a/../b.html" becomes "b.html", while "../b.html" is refused.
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

void tellCheckTime(size_t pages, size_t readBack, std::chrono::steady_clock::time_point began) {
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now() - began)
                  .count();
  Messages messages;
  // Tenths are cut, not rounded: 12345 microseconds are written as "12.3 ms".
  writeMessage(messages, Stream::Out,
               "links of " + plural(pages, "page", "pages") + " checked (" +
                   std::to_string(readBack) + " read) in " + std::to_string(took / 1000) + "." +
                   std::to_string(took % 1000 / 100) + " ms\n");
}
