#include "driver/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/fatal_error.h"
#include "driver/fuzzing.h"
#include "driver/settings.h"
#include "platform/file_system.h"
#include "text/strings.h"

namespace {

const char kBanner[] = "velmora v1.0 - a generator of static web pages\n";

const char kUsage[] =
    "Usage: velmora [-v] [-wl] [-wf] [-wt] -i <input file> -o <output file> -m <menu file> -mt "
    "<menu template file>\n"
    "\t-c <label>=<content file> -c <label>=<content file>... -c <label>=<content file>\n"
    "\n"
    "\t-v  = verbose\n"
    "\t-wl = do not warn, if a menu link is empty\n"
    "\t-wf = do not warn, if a menu is referenced in input HTML template, but no menu file is "
    "specified\n"
    "\t-wt = do not warn, if a meta-tag is undefined\n"
    "\n";

void setInput(const std::string& value) {
  settings.inputPath = value;
  settings.inputDir = directoryOf(settings.inputPath);
  settings.contentFiles[kTemplateFileLabel] = settings.inputPath;
}

void addContentFile(const std::string& value) {
  std::string::size_type equals = value.find('=');
  if (equals == std::string::npos) printUsage();
  settings.contentFiles[value.substr(0, equals)] = value.substr(equals + 1);
}

struct Option {
  const char* name;
  void (*applyValue)(const std::string& value);  // null for a flag
  bool* flag;
  bool flagValue;
};

const Option kOptions[] = {
    {"-i", setInput, nullptr, false},
    {"-o", [](const std::string& v) { settings.outputPath = v; }, nullptr, false},
    {"-m", [](const std::string& v) { settings.menuPath = v; }, nullptr, false},
    {"-mt", [](const std::string& v) { settings.menuTemplatePath = v; }, nullptr, false},
    {"-s", [](const std::string& v) { settings.sitePrefix = v; }, nullptr, false},
    {"-c", addContentFile, nullptr, false},
    {"-d", [](const std::string& v) { settings.depFilePath = v; }, nullptr, false},
    {"-v", nullptr, &settings.verbose, true},
    {"-wl", nullptr, &settings.warnEmptyMenuLink, false},
    {"-wf", nullptr, &settings.warnMenuWithoutFile, false},
    {"-wt", nullptr, &settings.warnUndefinedMetaTag, false},
};

const Option* findOption(const char* argument) {
  for (const Option& option : kOptions) {
    if (strcmp(option.name, argument) == 0) return &option;
  }
  return nullptr;
}

// True when the output would overwrite one of the page's own sources.
bool outputIsAnInput() {
  const std::string& output = settings.outputPath;
  if (isSameExistingFile(output, settings.inputPath)) return true;
  for (const auto& entry : settings.contentFiles) {
    if (isSameExistingFile(output, entry.second)) return true;
  }
  if (!settings.menuPath.empty()) {
    if (isSameExistingFile(output, settings.menuPath)) return true;
    if (isSameExistingFile(output, settings.menuTemplatePath)) return true;
  }
  return false;
}

}  // namespace

void scanCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const Option* option = findOption(argv[i]);
    if (!option) printUsage();
    if (option->flag) {
      *option->flag = option->flagValue;
      continue;
    }
    if (i + 1 >= argc) printUsage();
    option->applyValue(argv[++i]);
  }
}

void validateSettings() {
  if (settings.verbose) printBanner();
  if (settings.inputPath.empty()) printUsage();
  if (settings.outputPath.empty()) printUsage();
  if (settings.inputPath == settings.outputPath || outputIsAnInput()) {
    fatalError("input and output file must be different!");
  }
  if (!settings.menuPath.empty() && settings.menuTemplatePath.empty()) {
    fatalError(
        "If a menu file is specified on the command line, the menu template file MUST also be "
        "specified!");
  }
}

void printBanner() { fputs(kBanner, stdout); }

void printUsage() {
  printBanner();
  fflush(stdout);
  fputs(kUsage, stderr);
#ifdef VELMORA_FUZZING
  throw RunEnded{1};
#else
  exit(1);
#endif
}
