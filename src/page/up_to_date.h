// The up-to-date check: a page whose output is newer than every file it is made from is not
// made again.
#ifndef VELMORA_PAGE_UP_TO_DATE_H_
#define VELMORA_PAGE_UP_TO_DATE_H_

#include "page/output_file.h"
#include "page/page.h"
#include "template/page_sources.h"
#include "text/messages.h"
#include "text/read_file.h"

/// True when `output` exists and none of the page's `sources` is newer; a missing included
/// file counts as newer. Walks the sources up to the first newer one; with `trace`, names every
/// file it examines there. Throws when the walk fails before a newer file is found.
bool isUpToDate(const OutputTarget& output, const std::string& outputPath, PageSources& sources,
                FileReader& files, Messages* trace);

/// True when the page is what a batch recorded making (`recorded`; null: nothing recorded): its
/// output, which replaces `output`, is still the file written then, and its `sources`, walked
/// whole, are as they were. Dates alone cannot see a file put in place of another with an older
/// date, nor a page that another run wrote since.
bool matchesRecord(const PageRecord* recorded, const OutputTarget& output,
                   const PageSources& sources);

/// matchesRecord for a page whose digest of what it is made from is `digest`.
bool matchesRecordDigest(const PageRecord* recorded, const OutputTarget& output, uint64_t digest);

/// The digest a batch records of a page that lists pages: of its files and of what its lists
/// show.
uint64_t listPageDigest(uint64_t sources, uint64_t lists);

#endif  // VELMORA_PAGE_UP_TO_DATE_H_
