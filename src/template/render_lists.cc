/*
 * Writes the tags that put lists of pages or values, feeds, sitemaps and the path to the root into
 * a page. The lists are resolved beforehand and only looked up here. A list tag pushes its body
 * onto the open texts and a frame onto the list stack; the entry tags read the last frame, and
 * nextListEntry either sends rendering back to the start of the body or pops both. The two stacks
 * must therefore grow and shrink together. Errors are thrown with the place of the tag, while
 * warnings let rendering go on.
 */
#include "template/render_lists.h"

#include <cstring>
#include <utility>
#include <vector>

#include "lists/feed_writers.h"
#include "lists/page_paths.h"
#include "template/sections.h"

namespace {

const char kEndList[] = "@[EndList]";

PageError here(const ListTagContext& c, PageError error) {
  return std::move(error.at(renderWhere(c.state, true)));
}

// Where the EndList of a list whose tag ends at `from` is: lists nest.
const char* findEndList(const char* from, const char* end) {
  // Starts at 1 for the list whose own tag lies before `from`. In
  // "x@[List:b]y@[EndList]z@[EndList]" it goes 1, 2, 1, 0, so the second EndList is the one
  // returned.
  int depth = 1;
  for (const char* p = strchr(from, '@'); p && (!end || p < end); p = strchr(p + 1, '@')) {
    // A null `end` means that the text runs to its terminating null. Otherwise a tag that would
    // reach past `end` is too long for what is left and does not count.
    size_t left = end ? static_cast<size_t>(end - p) : strlen(p);
    if (left >= 7 && strncmp(p, "@[List:", 7) == 0) {
      ++depth;
    } else if (left >= sizeof kEndList - 1 && strncmp(p, kEndList, sizeof kEndList - 1) == 0) {
      if (--depth == 0) return p;
    }
  }
  return nullptr;
}

const PageLists& pageLists(const ListTagContext& c, const char* tagName) {
  if (!c.input.lists) {
    throw here(c, PageError::fault(std::string("'") + tagName +
                                   "' tag in a page made alone: a page that lists pages is "
                                   "made in a batch, which knows them")
                      .because(hintLine("make it with -b BATCH, or one page of it with -b BATCH "
                                        "-p PAGE")));
  }
  return *c.input.lists;
}

// Looks the list up by kind and argument; an error for the page's lists as a whole comes before
// one of this list. The reference points into the page's lists, and list frames keep its address,
// so those lists must stay in place while a body is rendered.
const ResolvedList& resolved(const ListTagContext& c, ListKind kind, const char* tagName,
                             const std::string& argument) {
  const PageLists& lists = pageLists(c, tagName);
  if (!lists.error.empty()) throw here(c, PageError::fault(lists.error));
  auto found = lists.lists.find(listKey(kind, argument));
  if (found == lists.lists.end()) {
    throw here(c, PageError::fault("the list '" + argument + "' was not made ready for this page"));
  }
  if (!found->second.error.empty()) throw here(c, PageError::fault(found->second.error));
  return found->second;
}

size_t entryCount(const ResolvedList& list) {
  return list.ofValues ? list.values.size() : list.pages.size();
}

// The warning about the pages of a list that lack its sort key.
void warnAboutSortKey(const ListTagContext& c, const ResolvedList& list) {
  if (list.withoutKey == 0) return;
  std::string named;
  for (const std::string& path : list.withoutKeyNamed) named += (named.empty() ? "" : ", ") + path;
  // Only some of the paths may be named, while `withoutKey` counts them all: with 5 pages and 3
  // named, the text ends in "and 2 more".
  if (list.withoutKey > list.withoutKeyNamed.size()) {
    named += " and " + std::to_string(list.withoutKey - list.withoutKeyNamed.size()) + " more";
  }
  std::string pages = list.withoutKey == 1 ? "1 page" : std::to_string(list.withoutKey) + " pages";
  writeWarning(c.messages,
               pages + " of the list " + list.spec.pattern + " define no " + list.spec.sortKey +
                   ", by which it is sorted: they come last: " + named,
               renderWhere(c.state, false));
}

// The page or value of the innermost list that is being written.
struct Entry {
  // currentEntry sets one of `page` and `value` and leaves the other null, which is how the tags
  // tell a list of pages from a list of values.
  const ResolvedList* list = nullptr;
  const ListEntry* page = nullptr;
  const ListedValue* value = nullptr;
};

Entry currentEntry(const ListTagContext& c, const std::string& tagName) {
  if (c.state.lists.empty()) {
    throw here(c, PageError::fault("'" + tagName +
                                   "' tag outside a list: it stands between @[List:...] and its "
                                   "@[EndList]"));
  }
  const ListFrame& frame = c.state.lists.back();
  Entry entry;
  entry.list = frame.list;
  // `current` counts from 1, hence the subtraction. The index is valid because a frame is pushed
  // only for a list that has entries.
  if (frame.list->ofValues) {
    entry.value = &frame.list->values[frame.current - 1];
  } else {
    entry.page = frame.list->pages[frame.current - 1];
  }
  return entry;
}

const std::string& sitePrefix(const ListTagContext& c, const char* tagName) {
  if (c.input.sitePrefix.empty()) {
    throw here(c, PageError::fault(std::string("using '") + tagName +
                                   "' tag, but the Site-Prefix is undefined (which is a command "
                                   "line parameter)")
                      .because(hintLine("give the site's address with -s, for example -s "
                                        "https://www.example.org")));
  }
  return c.input.sitePrefix;
}

}  // namespace

PageError strayEndListError() {
  return PageError::fault("'EndList' tag without its @[List:...] in input HTML template");
}

const char* renderListTag(const ListTagContext& c, const std::string& argument, const char* after) {
  const char* close = findEndList(after, c.textEnd);
  if (!close) {
    throw here(c, PageError::fault("missing @[EndList] tag for list-tag in input HTML template"));
  }
  const ResolvedList& list = resolved(c, ListKind::List, "List", argument);
  warnAboutSortKey(c, list);
  const char* resume = close + sizeof kEndList - 1;
  // An empty list pushes nothing: rendering goes on after its EndList and the body is never
  // rendered.
  if (entryCount(list) == 0) return resume;
  // The body is a copy of the innermost open text, cut off at the EndList, so it keeps that text's
  // other fields.
  OpenText body = c.state.open.back();
  body.end = close;
  body.resume = resume;
  body.openedAt = c.state.tag;
  body.listBody = true;
  c.state.open.push_back(std::move(body));
  c.state.lists.push_back(ListFrame{&list, 1, after});
  return after;
}

// Needs the list's body to be the innermost open text. With three entries, `current` goes from 1
// to 2 and 3, each time returning to the body's start; the next call pops both stacks and returns
// the position after the EndList.
const char* nextListEntry(RenderState& state) {
  ListFrame& frame = state.lists.back();
  if (frame.current < entryCount(*frame.list)) {
    ++frame.current;
    return frame.bodyStart;
  }
  // Read before the pop, which destroys the open text that holds it.
  const char* resume = state.open.back().resume;
  state.open.pop_back();
  state.lists.pop_back();
  return resume;
}

void renderEntryTag(const ListTagContext& c, const std::string& name, const std::string& argument) {
  Entry entry = currentEntry(c, name);
  // Needs no null check: an open list means that renderListTag has already passed the one in
  // pageLists.
  const PageLists& lists = *c.input.lists;
  if (name == "EntryValue" || name == "EntryCount") {
    if (!entry.value) {
      throw here(c, PageError::fault("'" + name +
                                     "' tag in a list of pages: it writes a value of a by= list, "
                                     "in the list of its values"));
    }
    writeOutput(c.output,
                name == "EntryValue" ? entry.value->value : std::to_string(entry.value->count));
    return;
  }
  const std::string& path = entry.page ? entry.page->path : entry.value->path;
  if (name == "EntryLink") {
    writeOutput(c.output, pageLink(lists.path, path));
  } else if (name == "EntryPath") {
    writeOutput(c.output, path);
  } else if (name == "EntryURL") {
    writeOutput(c.output, sitePrefix(c, "EntryURL") + "/" + path);
  } else {
    if (argument.empty())
      throw here(c, PageError::fault("missing label for Entry-tag in input HTML template"));
    // A list of values has no page to ask, so there every label counts as undefined.
    const std::string* value = entry.page ? entry.page->tag(argument) : nullptr;
    if (value) {
      writeOutput(c.output, *value);
    } else if (c.input.warnUndefinedMetaTag) {
      writeWarning(c.messages,
                   "meta-tag '" + argument + "' of the listed page " + path + " is not defined",
                   renderWhere(c.state, false));
    }
  }
}

const char* renderIfEntryTag(const ListTagContext& c, const std::string& name, const char* after) {
  if (name.empty())
    throw here(c, PageError::fault("missing ident for IfEntry-tag in input HTML template"));
  Entry entry = currentEntry(c, "IfEntry");
  // Tests whether the tag is found, not what its value is; in a list of values the condition is
  // false.
  bool defined = entry.page && entry.page->tag(name);
  const char* next = enterSection(defined, after, c.textEnd);
  if (!next) throw here(c, missingEndError());
  return next;
}

void renderFeedTag(const ListTagContext& c, const std::string& argument, bool sitemap) {
  const char* tagName = sitemap ? "Sitemap" : "Feed";
  const ResolvedList& list =
      resolved(c, sitemap ? ListKind::Sitemap : ListKind::Feed, tagName, argument);
  const std::string& prefix = sitePrefix(c, tagName);
  std::vector<std::string> warnings;
  std::string xml;
  if (sitemap) {
    xml = sitemapXml(list, prefix, &warnings);
  } else {
    const MetaTagTable& table = c.input.metaTags;
    // Gives the feed writer this page's own meta-tags, with null for an undefined one.
    OwnTag own = [&table](const std::string& name) { return metaTagValue(table, name); };
    std::string error;
    // A failure throws before anything is written, so the warnings gathered up to then are dropped
    // with the feed.
    if (!atomFeed(list, c.input.lists->path, prefix, own, &xml, &warnings, &error)) {
      throw here(c, PageError::fault(error));
    }
  }
  for (const std::string& warning : warnings) {
    writeWarning(c.messages, warning, renderWhere(c.state, false));
  }
  writeOutput(c.output, xml);
}

void renderRootTag(const ListTagContext& c) {
  std::string normal;
  // The path is worked out from where the page is written, not from where its template lies.
  if (!normalPagePath(c.input.outputPath, &normal)) {
    throw here(c, PageError::fault("'Root' tag in the page " + normal +
                                   ", which lies outside the folder velmora works in: there is "
                                   "no way up to it"));
  }
  writeOutput(c.output, rootPath(normal));
}
