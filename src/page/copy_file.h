// A file copied as it is (-a FILE -o OUT): its bytes exactly, without tags or credit comment,
// written as a page is (the up-to-date check, the temporary file put in place, links, modes
// and special files, the dependency file), with the copied file as the one source of the copy.
#ifndef VELMORA_PAGE_COPY_FILE_H_
#define VELMORA_PAGE_COPY_FILE_H_

#include "page/page.h"

/// Copies the file `page.settings.copyPath` to the page's output unless the output is up to
/// date; throws on an error (the caller reports it).
PageOutcome copyFile(Page& page);

#endif  // VELMORA_PAGE_COPY_FILE_H_
