#include "driver/output_file.h"

#include "platform/file_system.h"
#include "text/fatal_error.h"

namespace {
const size_t kBufferSize = 1 << 16;
}

void createOutputFile(PageOutput& output, const std::string& outputPath) {
  output.sink.file = createTempFileBeside(outputPath, &output.temporaryPath);
  if (!output.sink.file) fatalError("can not create output file %s", outputPath.c_str());
  output.buffer.reset(new char[kBufferSize]);
  setvbuf(output.sink.file, output.buffer.get(), _IOFBF, kBufferSize);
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

void commitOutputFile(PageOutput& output, const std::string& outputPath) {
  FILE* file = output.sink.file;
  output.sink.file = nullptr;
  bool done = putTemporaryFileInPlace(file, output.temporaryPath, outputPath);
  output.temporaryPath.clear();
  if (!done) fatalError("can not write output file %s", outputPath.c_str());
}

void discardOutputFile(PageOutput& output) {
  if (output.sink.file) {
    fclose(output.sink.file);
    output.sink.file = nullptr;
  }
  if (!output.temporaryPath.empty()) {
    removeFile(output.temporaryPath);
    output.temporaryPath.clear();
  }
}
