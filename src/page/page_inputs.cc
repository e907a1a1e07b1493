/*
 * Fills a walk's request from either the copied file or the page's inputs, never both.
 */
#include "page/page_inputs.h"

SourceRequest sourceRequestOf(const Settings& settings, const FileIdentity* output) {
  SourceRequest request;
  // A copy path wins over any other inputs set beside it.
  if (!settings.copyPath.empty()) {
    request.copyPath = settings.copyPath;
  } else {
    request.inputPath = settings.inputPath;
    request.inputDir = settings.inputDir;
    request.contentFiles = settings.contentFiles;
    request.menuPath = settings.menuPath;
    request.menuTemplatePath = settings.menuTemplatePath;
  }
  request.output = output;
  return request;
}
