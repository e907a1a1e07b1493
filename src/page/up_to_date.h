// The up-to-date check: a page whose output is newer than every file it is made from is not
// made again.
#ifndef VELMORA_PAGE_UP_TO_DATE_H_
#define VELMORA_PAGE_UP_TO_DATE_H_

#include "page/page.h"

/// True when the output exists and none of the page's sources is newer; a missing included file
/// counts as newer. Walks the page's sources up to the first newer one; with -v, names every
/// file it examines. Throws when the walk fails before a newer file is found.
bool isUpToDate(Page& page);

#endif  // VELMORA_PAGE_UP_TO_DATE_H_
