// The run's settings, filled once by the command-line scan and only read afterwards.
#ifndef VELMORA_DRIVER_SETTINGS_H_
#define VELMORA_DRIVER_SETTINGS_H_

#include <map>
#include <string>

/// Content label to content-file path; keys in unsigned byte order.
using ContentFileMap = std::map<std::string, std::string>;

/// The reserved content label under which the input template takes part in every walk.
extern const char kTemplateFileLabel[];

struct Settings {
  bool verbose = false;
  bool warnEmptyMenuLink = true;
  bool warnMenuWithoutFile = true;
  bool warnUndefinedMetaTag = true;
  std::string inputPath;
  std::string inputDir;
  std::string outputPath;
  std::string menuPath;
  std::string menuTemplatePath;
  std::string sitePrefix;
  std::string depFilePath;  ///< where to write the page's dependency file; empty for none
  ContentFileMap contentFiles;
};

/// The one process-wide instance.
extern Settings settings;

#endif  // VELMORA_DRIVER_SETTINGS_H_
