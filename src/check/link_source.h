// Where a link of a made page was written: the bytes of the page around the link looked for in
// the files the page was made from (template, includes, content files, menu file, a copied
// file), the one that holds them with the most of the page around them taken. A page with a
// broken link is rare, so its sources are walked and read again only then.
#ifndef VELMORA_CHECK_LINK_SOURCE_H_
#define VELMORA_CHECK_LINK_SOURCE_H_

#include <cstddef>
#include <string>

#include "template/page_sources.h"

/// The "  at" lines (with the source line and a caret) and "  from" lines of the link whose
/// address begins at `offset` of the page's `size` bytes at `page`, found in `sources` (the
/// walk complete; texts it did not read are read through `files`); "" when no source holds it.
std::string linkWhere(FileReader& files, const PageSources& sources, const char* page, size_t size,
                      size_t offset);

#endif  // VELMORA_CHECK_LINK_SOURCE_H_
