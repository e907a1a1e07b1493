// The rule that a run never writes what it reads: a page's output and its dependency file are
// none of the files the page is made from, under any name (another spelling, a link, the same
// file), and the dependency file is not the page. The checks before a page is made, and the
// files a page's reads are refused, live here; a batch adds the files its other lines write.
#ifndef VELMORA_PAGE_WRITTEN_FILES_H_
#define VELMORA_PAGE_WRITTEN_FILES_H_

#include "page/output_file.h"
#include "page/settings.h"
#include "platform/file_system.h"
#include "text/read_file.h"

/// The errors for an output, and for a dependency file, that is a file the run reads.
extern const char kOutputIsInput[];
extern const char kDepFileIsInput[];

/// Throws kOutputIsInput when the output, which replaces `output`, is a file that `settings`
/// names to read.
void refuseOutputAsInput(const Settings& settings, const OutputTarget& output, FileReader& files);

/// Throws kDepFileIsInput when the dependency file is the page (under any spelling, also while
/// neither exists) or a file that `settings` names to read.
void refuseDepFileAsInput(const Settings& settings, FileReader& files, FileSystem& fileSystem);

/// Makes every read through `files` of the page's own output (which replaces `output`) and of
/// its dependency file fail with the errors above.
void guardWrittenFiles(const Settings& settings, const OutputTarget& output, FileSystem& fileSystem,
                       FileReader* files);

#endif  // VELMORA_PAGE_WRITTEN_FILES_H_
