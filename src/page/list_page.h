// A page among the lists of a batch: what the first pass notes of a page for the lists that
// show it (its meta-tags, its files), how it tells a page that lists pages (which the second
// pass makes, and a run of one page refuses), and what the second pass adds to such a page (the
// meta-tags its lists give it, the files of the pages they show for its dependency file).
#ifndef VELMORA_PAGE_LIST_PAGE_H_
#define VELMORA_PAGE_LIST_PAGE_H_

#include <memory>
#include <vector>

#include "page/page.h"
#include "template/meta_tags.h"

/// The page's menu, when it has one whose entries take titles from pages (null otherwise, also
/// when it cannot be loaded: making the page reports that).
std::shared_ptr<const Menu> menuWithPageTitles(Page& page);

/// True when the page may list pages, by its template and content files (those that are regular
/// files, read before the page is written) and its menu: it is then looked at whole before it
/// is made.
bool mayListPages(Page& page);

/// Looks at the page, its files walked whole: notes in page.probe (when there is one) its files
/// and, for a page that lists pages, its list tags and its menu. True when it lists pages; for
/// a page made alone (no probe) that lists pages, throws the error that such a page is made in a
/// batch.
bool looksAtLists(Page& page);

/// For a page known to list no pages (its record says it listed none when it was made from the
/// very files it is made from now): notes in page.probe (when there is one) its files, without
/// looking at them for lists.
void noteListingNone(Page& page);

/// Notes the page's meta-tags in page.probe: those collected already, or collected now (a page
/// whose definitions are wrong gets none; making it reports them).
void noteMetaTags(Page& page, bool collected);

/// The meta-tags the page is given: its -t options, then what its lists give it.
std::vector<GivenMetaTag> givenMetaTags(const Page& page);

#endif  // VELMORA_PAGE_LIST_PAGE_H_
