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

void commitOutputFile() {
  bool failed = ferror(outputFile) != 0;
  failed = fclose(outputFile) != 0 || failed;
  outputFile = nullptr;
  if (failed || !replaceFile(temporaryPath, settings.outputPath)) {
    removeFile(temporaryPath);
    temporaryPath.clear();
    fatalError("can not write output file %s", settings.outputPath.c_str());
  }
  temporaryPath.clear();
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
