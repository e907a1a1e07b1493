/*
 * Turns arguments into settings through one table of options, checks the settings of a page, and
 * holds the program's fixed texts. The scan looks up each argument in the table, then either sets
 * a bool member or passes the next argument to a function. The checks run on settings already
 * filled in and look at the disk as well, since two different paths can name one file. Both steps
 * report faults through calls that the code after them relies on not to return.
 */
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

const std::string kMoreHelp = "Run 'velmora --help' for all options.\n";

// Written by hand, apart from kOptions: an option added there needs its line here too.
const std::string kHelp =
    "Usage: velmora [options] -i <input file> -o <output file>\n"
    "       velmora [options] -b <batch file>\n"
    "\n"
    "  -i <input file>         the input HTML template\n"
    "  -o <output file>        the page to write; also the page's address\n"
    "  [-c <label>=<file>]     a content file, written by @[Content:label]; may be repeated\n"
    "  [-m <menu file>]        the menu file (needs -mt)\n"
    "  [-mt <menu template>]   the menu template file\n"
    "  [-s <site prefix>]      the site's address, written by @[SiteURL]\n"
    "  [-d <dependency file>]  also write a dependency file for make or ninja\n"
    "  [-b <batch file>]       make a page for every line of a batch file ('-': standard input)\n"
    "  [-j <pages>]            with -b: pages made at once (default: one per processor)\n"
    "  [-v]                    verbose: the banner, and the files the up-to-date check tests\n"
    "  [-wl]                   do not warn, if a menu link is empty\n"
    "  [-wf]                   do not warn, if a menu is referenced, but no menu file is given\n"
    "  [-wt]                   do not warn, if a meta-tag is undefined\n"
    "  [-wm]                   do not warn about blanks at the start of a menu line or around //\n"
    "  [-h], [--help]          show this help\n"
    "  [--version]             show the version\n"
    "\n"
    "With -b, the options on the command line are common to every page, and each line of the\n"
    "batch file adds those of its page.\n";

const std::string kVersion = "velmora 1.0\n";

// The template is also entered as a content file under its own label. A later -c with that label
// replaces the entry but leaves inputPath alone, and a later -i replaces both.
void setInput(Settings* s, const std::string& value) {
  s->inputPath = value;
  s->inputDir = directoryOf(s->inputPath);
  s->contentFiles[kTemplateFileLabel] = s->inputPath;
}

// Splits at the first equals sign, so a path may contain one but a label cannot: a=b=c gives label
// a and file b=c. A label given again takes the later file.
void addContentFile(Settings* s, const std::string& value) {
  std::string::size_type equals = value.find('=');
  if (equals == std::string::npos) usageError("'-c' needs LABEL=FILE");
  s->contentFiles[value.substr(0, equals)] = value.substr(equals + 1);
}

void setJobs(Settings* s, const std::string& value) {
  int jobs = 0;
  for (char c : value) {
    // The limit is tested before the next digit is added, so the largest value reached is 100000 *
    // 10 + 9 = 1000009, which cannot overflow an int.
    if (c < '0' || c > '9' || jobs > 100000) usageError("'-j' needs a number of pages");
    jobs = jobs * 10 + (c - '0');
  }
  // An empty value skips the loop and is refused here, as is 0.
  if (jobs < 1) usageError("'-j' needs a number of pages");
  s->jobs = jobs;
}

// Each row sets exactly one of applyValue and flag; the scan tests flag first and calls applyValue
// without a null check.
struct Option {
  const char* name;
  void (*applyValue)(Settings* s, const std::string& value);  // null for a flag
  bool Settings::*flag;
  bool flagValue;
};

// Names are compared whole, so -m and -mt cannot be confused and the order of rows does not
// matter. The -w rows store false because their members say whether to warn.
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
    {"-wm", nullptr, &Settings::warnMenuBlanks, false},
    {"-h", nullptr, &Settings::help, true},
    {"--help", nullptr, &Settings::help, true},
    {"--version", nullptr, &Settings::version, true},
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
                              const std::string& written, const OutputTarget& target,
                              bool withOutput) {
  // The identity in the target's status is compared only when the target exists; for a new file
  // the paths alone decide. An input whose status cannot be had counts as a different file unless
  // its path is equal.
  bool exists = target.exists;
  auto same = [&](const std::string& path) {
    if (path == written) return true;
    FileStatus input;
    return exists && cachedFileStatus(files, path, &input) &&
           input.identity == target.status.identity;
  };
  if (same(settings.inputPath) || (withOutput && same(settings.outputPath))) return true;
  for (const auto& entry : settings.contentFiles) {
    if (same(entry.second)) return true;
  }
  // The menu template is compared only when a menu file is given.
  return !settings.menuPath.empty() && (same(settings.menuPath) || same(settings.menuTemplatePath));
}

}  // namespace

// Settings are not reset first, so options scanned earlier stay in force unless one here replaces
// them; content files add up by label.
void scanCommandLine(const std::vector<std::string>& args, size_t first, Settings* settings) {
  for (size_t i = first; i < args.size(); ++i) {
    const Option* option = findOption(args[i]);
    if (!option) usageError("unknown option '%s'", args[i].c_str());
    if (option->flag) {
      settings->*option->flag = option->flagValue;
      continue;
    }
    if (i + 1 >= args.size()) usageError("option '%s' needs a value", option->name);
    // The next argument is taken as the value whatever it looks like: -o -v names an output file
    // -v and does not turn on verbose.
    option->applyValue(settings, args[++i]);
  }
}

void validateSettings(const Settings& settings, Messages& messages, FileReader& files,
                      const OutputTarget& output) {
  // Written ahead of the checks, so that the banner is already among the messages when one of them
  // fails.
  if (settings.verbose) writeBanner(messages, kBanner);
  if (settings.inputPath.empty()) usageError("no input file (-i)");
  if (settings.outputPath.empty()) usageError("no output file (-o)");
  // The output is the file being written here, so it is left out of the comparison; with true it
  // would match itself every time. The tests for empty paths come first, so an empty menu template
  // path cannot equal the output path.
  if (overwritesAFileOfThePage(settings, files, settings.outputPath, output, false)) {
    fatalError("input and output file must be different!");
  }
  if (!settings.menuPath.empty() && settings.menuTemplatePath.empty()) {
    fatalErrorWhy(
        hintLine("give the menu template file with -mt FILE"),
        "If a menu file is specified on the command line, the menu template file MUST also be "
        "specified!");
  }
  // Here the page itself is compared too, since a dependency file at the same path would replace
  // it. The target is examined at this point because the caller passes only that of the page.
  if (!settings.depFilePath.empty() &&
      overwritesAFileOfThePage(settings, files, settings.depFilePath,
                               examineOutput(files.cache->fileSystem, settings.depFilePath),
                               true)) {
    fatalError("dependency file and input or output file must be different!");
  }
}

// This and the functions below return references to constants of this file, which stay valid while
// the program runs but must not be used by initializers of static objects in other files.
const std::string& bannerText() { return kBanner; }

const std::string& usageText() { return kUsage; }

const std::string& moreHelpText() { return kMoreHelp; }

const std::string& helpText() { return kHelp; }

const std::string& versionText() { return kVersion; }
