// The page being written. It goes to a temporary file beside the output path and replaces the
// output only when it is complete, so an error or a crash never leaves a partial page behind.
#ifndef VELMORA_DRIVER_OUTPUT_FILE_H_
#define VELMORA_DRIVER_OUTPUT_FILE_H_

#include <cstddef>
#include <cstdio>
#include <string>

/// The stream of the page being written; null while no page is open.
extern FILE* outputFile;

/// Opens the temporary page for `outputPath`; fatal "can not create output file %s".
void createOutputFile();

/// Appends `size` bytes to the page. Failures are found by commitOutputFile.
inline void writeOutput(const char* data, size_t size) { fwrite(data, 1, size, outputFile); }

/// Closes the page and puts it in place of the output; fatal "can not write output file %s".
void commitOutputFile();

/// Closes and removes an unfinished page; does nothing when none is open.
void discardOutputFile();

/// Closes `file`, written as `temporaryPath`, and renames it to `target`; on any failure
/// (earlier write errors included) removes it and returns false.
bool putTemporaryFileInPlace(FILE* file, const std::string& temporaryPath,
                             const std::string& target);

#endif  // VELMORA_DRIVER_OUTPUT_FILE_H_
