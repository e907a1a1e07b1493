// The tags that list pages, written from what the batch resolved for the page
// (RenderInput::lists): a list's pages through its entry template, a listed page's values, the
// feed and the sitemap; and the way up to the site's root. Outside a batch there is nothing to
// list, and these tags are errors (Root aside).
#ifndef VELMORA_TEMPLATE_RENDER_LISTS_H_
#define VELMORA_TEMPLATE_RENDER_LISTS_H_

#include <string>

#include "template/render_template.h"
#include "text/messages.h"
#include "text/output_sink.h"

/// What a tag of a list is given, as the renderer's own tags are; `textEnd` is where the
/// innermost open text ends (null: at its NUL).
struct ListTagContext {
  const RenderInput& input;
  RenderState& state;
  OutputSink& output;
  Messages& messages;
  const char* textEnd;
};

/// "@[List:ARGUMENT]", which ends at `after`: opens its entry template for the first listed page
/// (the renderer goes on there), or returns where it goes on after the EndList when the list is
/// empty.
const char* renderListTag(const ListTagContext& c, const std::string& argument, const char* after);

/// The entry template of the innermost list has ended: returns where rendering goes on, at the
/// template again for the next listed page, or after the EndList, the list closed.
const char* nextListEntry(RenderState& state);

/// An entry's tag ("Entry", "EntryLink", "EntryPath", "EntryURL", "EntryValue", "EntryCount")
/// named `name`, with `argument`.
void renderEntryTag(const ListTagContext& c, const std::string& name, const std::string& argument);

/// "@[IfEntry:NAME]", which ends at `after`: where rendering goes on.
const char* renderIfEntryTag(const ListTagContext& c, const std::string& name, const char* after);

/// "@[Feed:ARGUMENT]" and "@[Sitemap:ARGUMENT]".
void renderFeedTag(const ListTagContext& c, const std::string& argument, bool sitemap);

/// "@[Root]".
void renderRootTag(const ListTagContext& c);

/// The error for "@[EndList]" met with no List open.
PageError strayEndListError();

#endif  // VELMORA_TEMPLATE_RENDER_LISTS_H_
