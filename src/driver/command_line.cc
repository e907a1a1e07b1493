#include "driver/command_line.h"

#include <cstring>

#include "text/fatal_error.h"
#include "text/read_file.h"
#include "text/strings.h"

namespace {

const std::string kBanner = "velmora v1.0 - a generator of static web pages\n";

const std::string kUsage =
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

void setInput(Settings* s, const std::string& value) {
  s->inputPath = value;
  s->inputDir = directoryOf(s->inputPath);
  s->contentFiles[kTemplateFileLabel] = s->inputPath;
}

void addContentFile(Settings* s, const std::string& value) {
  std::string::size_type equals = value.find('=');
  if (equals == std::string::npos) usageError("'-c' needs LABEL=FILE");
  s->contentFiles[value.substr(0, equals)] = value.substr(equals + 1);
}

void setJobs(Settings* s, const std::string& value) {
  int jobs = 0;
  for (char c : value) {
    if (c < '0' || c > '9' || jobs > 100000) usageError("'-j' needs a number of pages");
    jobs = jobs * 10 + (c - '0');
  }
  if (jobs < 1) usageError("'-j' needs a number of pages");
  s->jobs = jobs;
}

struct Option {
  const char* name;
  void (*applyValue)(Settings* s, const std::string& value);  // null for a flag
  bool Settings::*flag;
  bool flagValue;
};

const Option kOptions[] = {
    {"-i", setInput, nullptr, false},
    {"-o", [](Settings* s, const std::string& v) { s->outputPath = v; }, nullptr, false},
    {"-m", [](Settings* s, const std::string& v) { s->menuPath = v; }, nullptr, false},
    {"-mt", [](Settings* s, const std::string& v) { s->menuTemplatePath = v; }, nullptr, false},
    {"-s", [](Settings* s, const std::string& v) { s->sitePrefix = v; }, nullptr, false},
    {"-c", addContentFile, nullptr, false},
    {"-d", [](Settings* s, const std::string& v) { s->depFilePath = v; }, nullptr, false},
    {"-b", [](Settings* s, const std::string& v) { s->batchPath = v; }, nullptr, false},
    {"-j", setJobs, nullptr, false},
    {"-v", nullptr, &Settings::verbose, true},
    {"-wl", nullptr, &Settings::warnEmptyMenuLink, false},
    {"-wf", nullptr, &Settings::warnMenuWithoutFile, false},
    {"-wt", nullptr, &Settings::warnUndefinedMetaTag, false},
};

const Option* findOption(const std::string& argument) {
  for (const Option& option : kOptions) {
    if (argument == option.name) return &option;
  }
  return nullptr;
}

// True when writing `written` would overwrite one of the page's own sources (or, with
// `withOutput`, the page): the same path, or the same file under another name or through a link.
bool overwritesAFileOfThePage(const Settings& settings, FileReader& files,
                              const std::string& written, bool withOutput) {
  FileStatus target;
  bool exists = statFile(written, &target);
  auto same = [&](const std::string& path) {
    if (path == written) return true;
    FileStatus input;
    return exists && cachedFileStatus(files, path, &input) && input.identity == target.identity;
  };
  if (same(settings.inputPath) || (withOutput && same(settings.outputPath))) return true;
  for (const auto& entry : settings.contentFiles) {
    if (same(entry.second)) return true;
  }
  return !settings.menuPath.empty() && (same(settings.menuPath) || same(settings.menuTemplatePath));
}

}  // namespace

void scanCommandLine(const std::vector<std::string>& args, size_t first, Settings* settings) {
  for (size_t i = first; i < args.size(); ++i) {
    const Option* option = findOption(args[i]);
    if (!option) usageError("unknown option '%s'", args[i].c_str());
    if (option->flag) {
      settings->*option->flag = option->flagValue;
      continue;
    }
    if (i + 1 >= args.size()) usageError("option '%s' needs a value", option->name);
    option->applyValue(settings, args[++i]);
  }
}

void validateSettings(const Settings& settings, Messages& messages, FileReader& files) {
  if (settings.verbose) writeBanner(messages, kBanner);
  if (settings.inputPath.empty()) usageError("no input file (-i)");
  if (settings.outputPath.empty()) usageError("no output file (-o)");
  if (overwritesAFileOfThePage(settings, files, settings.outputPath, false)) {
    fatalError("input and output file must be different!");
  }
  if (!settings.menuPath.empty() && settings.menuTemplatePath.empty()) {
    fatalError(
        "If a menu file is specified on the command line, the menu template file MUST also be "
        "specified!");
  }
  if (!settings.depFilePath.empty() &&
      overwritesAFileOfThePage(settings, files, settings.depFilePath, true)) {
    fatalError("dependency file and input or output file must be different!");
  }
}

const std::string& bannerText() { return kBanner; }

const std::string& usageText() { return kUsage; }
