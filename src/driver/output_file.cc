#include "driver/output_file.h"

#include <string>

#include "driver/fatal_error.h"
#include "driver/settings.h"
#include "platform/file_system.h"

FILE* outputFile = nullptr;

namespace {
std::string temporaryPath;
}

void createOutputFile() {
  outputFile = createTempFileBeside(settings.outputPath, &temporaryPath);
  if (!outputFile) fatalError("can not create output file %s", settings.outputPath.c_str());
  static char buffer[1 << 16];
  setvbuf(outputFile, buffer, _IOFBF, sizeof buffer);
}

bool putTemporaryFileInPlace(FILE* file, const std::string& temporaryPath,
                             const std::string& target) {
  bool failed = ferror(file) != 0;
  failed = fclose(file) != 0 || failed;
  if (failed || !replaceFile(temporaryPath, target)) {
    removeFile(temporaryPath);
    return false;
  }
  return true;
}

void commitOutputFile() {
  FILE* file = outputFile;
  outputFile = nullptr;
  bool done = putTemporaryFileInPlace(file, temporaryPath, settings.outputPath);
  temporaryPath.clear();
  if (!done) fatalError("can not write output file %s", settings.outputPath.c_str());
}

void discardOutputFile() {
  if (outputFile) {
    fclose(outputFile);
    outputFile = nullptr;
  }
  if (!temporaryPath.empty()) {
    removeFile(temporaryPath);
    temporaryPath.clear();
  }
}
