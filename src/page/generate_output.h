// One page: decide whether it is up to date, and if not, make it.
#ifndef VELMORA_PAGE_GENERATE_OUTPUT_H_
#define VELMORA_PAGE_GENERATE_OUTPUT_H_

#include "page/page.h"

/// Generates the page unless it is up to date, then writes the dependency file when asked for;
/// returns whether the page was made. Throws the error that ends the page.
PageOutcome generateOutput(Page& page);

#endif  // VELMORA_PAGE_GENERATE_OUTPUT_H_
