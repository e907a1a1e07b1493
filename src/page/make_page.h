// Where a page starts and ends: the page of its settings is made (or copied, or found up to
// date), and the one error type that ends a page is caught and reported here.
#ifndef VELMORA_PAGE_MAKE_PAGE_H_
#define VELMORA_PAGE_MAKE_PAGE_H_

#include <string>
#include <vector>

#include "page/page.h"
#include "text/messages.h"
#include "text/page_error.h"

/// Makes the page of the settings the page holds; every message goes to page.messages.
PageOutcome makePage(Page& page);

/// Makes the page of a batch line: its arguments `args` are scanned over the settings the page
/// holds (the common options) first; `place` (FILE:LINE) is where the line stands.
PageOutcome makeLinePage(Page& page, const std::vector<std::string>& args,
                         const std::string& place);

/// Ends the page with `error`, reported as the page would report it; returns Failed.
PageOutcome failPage(Page& page, const PageError& error);

/// Reports a mistake on the command line: what was wrong, and the usage text.
void reportUsageError(Messages& messages, const PageError& error);

#endif  // VELMORA_PAGE_MAKE_PAGE_H_
