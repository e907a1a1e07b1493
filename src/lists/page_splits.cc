/*
 * Works out the pages that one page becomes through the by= and per= options of its lists.
 * splitPage first checks that the lists agree on one way to split, then takes one of three paths:
 * the page alone, numbered parts, or a values page followed by the pages of each value, in parts
 * if per= is set. Each page made carries its path, its role for resolveList, and the list.*
 * meta-tags it is given.
 */
#include "lists/page_splits.h"

#include <algorithm>

#include "lists/page_paths.h"
#include "lists/safe_names.h"

namespace {

std::string partPath(const std::string& folder, const std::string& name, size_t part) {
  // Part 1 keeps the page's own path; part 3 of blog/index.html is blog/page/3/index.html.
  if (part == 1) return folder + name;
  return folder + "page/" + std::to_string(part) + "/" + name;
}

// The meta-tags of part `part` of `parts`, whose paths `pathOf` gives.
template <typename PathOf>
std::vector<std::pair<std::string, std::string>> partTags(size_t part, size_t parts,
                                                          const PathOf& pathOf) {
  std::vector<std::pair<std::string, std::string>> tags;
  std::string self = pathOf(part);
  tags.emplace_back("list.part", std::to_string(part));
  tags.emplace_back("list.parts", std::to_string(parts));
  // The links are relative to this part's own folder: from part 2 of blog/index.html back to part
  // 1 it is "../../index.html".
  if (part > 1) tags.emplace_back("list.previous", pageLink(self, pathOf(part - 1)));
  if (part < parts) tags.emplace_back("list.next", pageLink(self, pathOf(part + 1)));
  return tags;
}

// Rounds up: 21 pages with per=10 give (21 + 9) / 10 = 3 parts. An empty list still gets one part,
// so the page itself is made. `per` must not be 0.
size_t partsFor(size_t count, size_t per) { return std::max<size_t>(1, (count + per - 1) / per); }

// The way `spec` splits a page, to tell two that differ apart.
std::string splitKey(const ListRequest& spec) {
  // Sorting, `first` and `per` are left out: by= lists that differ only in these make the same
  // value pages.
  return spec.pattern + '\0' + spec.ifName + '\0' + spec.unlessName + '\0' + spec.by;
}

}  // namespace

PageSplit splitPage(const std::string& pagePath, const std::vector<ListRequest>& specs,
                    const SetBook& book) {
  PageSplit split;
  const ListRequest* by = nullptr;
  size_t per = 0;
  for (const ListRequest& spec : specs) {
    if (!spec.by.empty()) {
      if (by && splitKey(*by) != splitKey(spec)) {
        split.error = "the lists of " + pagePath + " make pages of it in two ways: by=" + by->by +
                      " of " + by->pattern + " and by=" + spec.by + " of " + spec.pattern;
      }
      if (!by) by = &spec;
    }
    if (spec.per) {
      if (per && per != spec.per) {
        split.error = "the lists of " + pagePath +
                      " make parts of it in two ways: per=" + std::to_string(per) +
                      " and per=" + std::to_string(spec.per);
      }
      per = spec.per;
    }
  }
  std::string folder = folderPart(pagePath), name = namePart(pagePath);
  MadePage self;
  self.path = pagePath;
  // The page is returned even with an error, so the result holds at least one page.
  if (!split.error.empty() || (!by && !per)) {
    split.pages.push_back(std::move(self));
    return split;
  }
  if (!by) {
    // Parts: as many as the longest list that is split needs.
    size_t count = 0;
    for (const ListRequest& spec : specs) {
      if (!spec.per) continue;
      ListRequest whole = spec;
      // With `per` left in, the default role would resolve to part 1 alone and the count would
      // stop at `per`. `first` stays and limits the count.
      whole.per = 0;
      count = std::max(
          count, resolveList(book, whole, ListKind::List, pagePath, PageRole(), {}).pages.size());
    }
    size_t parts = partsFor(count, per);
    auto pathOf = [&](size_t part) { return partPath(folder, name, part); };
    for (size_t part = 1; part <= parts; ++part) {
      MadePage page;
      page.path = pathOf(part);
      page.role.part = part;
      page.given = partTags(part, parts, pathOf);
      split.pages.push_back(std::move(page));
    }
    return split;
  }
  self.role.valuesPage = true;
  split.pages.push_back(std::move(self));
  const SortedSet* set = book.find(*by, false);
  // Without a set, or when no page defines the meta-tag, the values page is the only one made.
  if (!set) return split;
  auto groups = set->byValue.find(by->by);
  if (groups == set->byValue.end()) return split;
  std::vector<std::string> values;
  for (const auto& group : groups->second) values.push_back(group.first);
  // names[v] is used as the folder of values[v], so the two vectors must stay in step.
  std::vector<std::string> names = safeNames(values, &split.warnings);
  for (size_t v = 0; v < values.size(); ++v) {
    size_t count = groups->second.at(values[v]).size();
    // The value's page lists as many as its longest list shows.
    size_t shown = 0;
    for (const ListRequest& spec : specs) {
      if (spec.by.empty()) continue;
      // Only by= lists count here. For a value on 30 pages, lists with first=12 and with no limit
      // give 30, so per=10 makes 3 parts. list.count below stays at the full 30.
      shown = std::max(shown, spec.first ? std::min(spec.first, count) : count);
    }
    size_t parts = per ? partsFor(shown, per) : 1;
    std::string valueFolder = folder + names[v] + "/";
    auto pathOf = [&](size_t part) { return partPath(valueFolder, name, part); };
    // Links from the values page lead to a value's first part.
    split.valuePages[values[v]] = pathOf(1);
    for (size_t part = 1; part <= parts; ++part) {
      MadePage page;
      page.path = pathOf(part);
      page.role.part = part;
      page.value = values[v];
      page.given.emplace_back("list.value", values[v]);
      page.given.emplace_back("list.count", std::to_string(count));
      if (per) {
        for (auto& tag : partTags(part, parts, pathOf)) page.given.push_back(std::move(tag));
      }
      split.pages.push_back(std::move(page));
    }
  }
  // The role points into the page's own `value`, so this waits until no more pages are added:
  // growth could move the strings and leave the pointers dangling. Code that adds pages must come
  // before this loop.
  for (MadePage& page : split.pages) {
    if (!page.role.valuesPage && !page.value.empty()) page.role.value = &page.value;
  }
  return split;
}
