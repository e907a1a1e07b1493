// The page being written. It goes to a temporary file beside the output path and replaces the
// output only when it is complete, so an error or a crash never leaves a partial page behind.
#ifndef VELMORA_DRIVER_OUTPUT_FILE_H_
#define VELMORA_DRIVER_OUTPUT_FILE_H_

#include <cstdio>
#include <memory>
#include <string>

#include "text/output_sink.h"

/// The page's output while it is written.
struct PageOutput {
  OutputSink sink;
  std::string temporaryPath;  ///< the file being written; empty when none is open
  std::unique_ptr<char[]> buffer;
};

/// Opens the temporary page for `outputPath`; fatal "can not create output file %s".
void createOutputFile(PageOutput& output, const std::string& outputPath);

/// Closes the page and puts it in place of the output; fatal "can not write output file %s".
void commitOutputFile(PageOutput& output, const std::string& outputPath);

/// Closes and removes an unfinished page; does nothing when none is open.
void discardOutputFile(PageOutput& output);

/// Closes `file`, written as `temporaryPath`, and renames it to `target`; on any failure
/// (earlier write errors included) removes it and returns false.
bool putTemporaryFileInPlace(FILE* file, const std::string& temporaryPath,
                             const std::string& target);

#endif  // VELMORA_DRIVER_OUTPUT_FILE_H_
