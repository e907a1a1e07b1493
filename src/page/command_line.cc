/*
 * Turns argument lists into settings by looking up each argument in one table of options, and
 * holds the texts the program prints about itself. The command line and a batch line go through
 * the same scan, which stores values through a Target: page options into Settings, options of the
 * run into RunOptions. Combinations are judged only after a scan has ended, so options may stand
 * in any order. Bad input ends in a thrown PageError, and what earlier arguments stored by then
 * stays stored.
 */
#include "page/command_line.h"

#include <cstring>

#include "text/page_error.h"
#include "text/strings.h"

namespace {

// These strings are built when the program starts, so the accessors at the end of the file must
// not be called while another file's static objects are being initialized.
const std::string kBanner = "velmora v1.0 - a generator of static web pages\n";

// How velmora is run, one line per mode: the help and the short usage text begin with it.
const char kSynopsis[] =
    "Usage: velmora [options] -i <input file> -o <output file>\n"
    "       velmora [options] -a <file> -o <output file>\n"
    "       velmora [options] -b <batch file> [-j <pages>] [-p <page>]...\n"
    "       velmora [options] -b <batch file> [-j <pages>] -w [--poll]\n"
    "       velmora [options] -b <batch file> [-j <pages>] --serve [[ADDR:]PORT] [--poll]\n";

// The std::string around the second literal is needed: two character arrays cannot be joined with
// '+'.
const std::string kUsage =
    kSynopsis +
    std::string(
        "\n"
        "\t-i <input file> -o <output file> [-m <menu file> -mt <menu template file>]\n"
        "\t-c <label>=<content file> -c <label>=<content file>... -c <label>=<content file>\n"
        "\n"
        "\t-v  = verbose\n"
        "\t-wl = do not warn, if a menu link is empty\n"
        "\t-wf = do not warn, if a menu is referenced in input HTML template, but no menu file is "
        "specified\n"
        "\t-wt = do not warn, if a meta-tag is undefined\n"
        "\n");

const std::string kMoreHelp = "Run 'velmora --help' for all options.\n";

// Written by hand, apart from kOptions: an option added to the table shows up here only when its
// line is added too.
const std::string kHelp =
    kSynopsis +
    std::string(
        "\n"
        "  -i <input file>         the input HTML template\n"
        "  -o <output file>        the page to write; also the page's address\n"
        "  [-c <label>=<file>]     a content file, written by @[Content:label]; may be repeated\n"
        "  [-m <menu file>]        the menu file (needs -mt)\n"
        "  [-mt <menu template>]   the menu template file\n"
        "  [-s <site prefix>]      the site's address, written by @[SiteURL]\n"
        "  [-d <dependency file>]  also write a dependency file for make or ninja\n"
        "  [-a <file>]             copy the file as it is to the output, instead of making a page\n"
        "  [-t <name>=<value>]     define a meta-tag; '-t <name>' defines it empty; may be "
        "repeated\n"
        "  [-C <folder>]           work in the folder, as if started there\n"
        "  [-b <batch file>]       make a page for every line of a batch file ('-': standard "
        "input)\n"
        "  [-j <pages>]            with -b: pages made at once (default: one per processor)\n"
        "  [-p <page>]             with -b: make only this page of the batch; may be repeated\n"
        "  [-w]                    with -b: watch, and make again the pages whose files change\n"
        "  [--poll]                with -w: look for changes at intervals, not by the system's "
        "events\n"
        "  [--serve [[ADDR:]PORT]] with -b: watch, and serve the pages to a browser that reloads\n"
        "                          them (default 127.0.0.1:8390)\n"
        "  [-v]                    verbose: the banner, and the files the up-to-date check tests\n"
        "  [-wl]                   do not warn, if a menu link is empty\n"
        "  [-wf]                   do not warn, if a menu is referenced, but no menu file is "
        "given\n"
        "  [-wt]                   do not warn, if a meta-tag is undefined\n"
        "  [-wm]                   do not warn about blanks at the start of a menu line or around "
        "//\n"
        "  [-wb]                   do not check the page's links (a batch checks them by default)\n"
        "  [--links=off|warn|error] check the links of the pages made: not at all, a warning for\n"
        "                          each broken one, or also fail the run (a page made alone: off)\n"
        "  [-h], [--help]          show this help\n"
        "  [--version]             show the version\n"
        "\n"
        "With -b, the options on the command line are common to every page, and each line of the\n"
        "batch file adds those of its page. A batch line whose -i, -c or -a file holds '*' or "
        "'**'\n"
        "makes one page for every file that matches.\n");

const std::string kVersion = "velmora 1.0\n";

// What an option sets: a page option or an option of the run; and where the options stand,
// for the messages that name them.
struct Target {
  // The three pointers are borrowed for one scan; whoever builds the Target keeps what they point
  // to alive until scanArguments returns.
  RunOptions* run;
  Settings* page;
  const std::string* place;
};

// The folder is derived together with the path, so a second -i replaces both and they never
// disagree.
void setInput(Target t, const std::string& value) {
  t.page->inputPath = value;
  t.page->inputDir = directoryOf(value);
}

void addContentFile(Target t, const std::string& value) {
  // The first '=' splits the value, so a file name may hold more of them: "a=b=c" gives label "a"
  // and file "b=c". A label given again gets the later file.
  std::string::size_type equals = value.find('=');
  if (equals == std::string::npos) throw PageError::usage("'-c' needs LABEL=FILE");
  t.page->contentFiles[value.substr(0, equals)] = value.substr(equals + 1);
}

// "-t NAME=VALUE", or "-t NAME" for the empty value.
void addMetaTag(Target t, const std::string& value) {
  std::string::size_type equals = value.find('=');
  // Without a '=', equals is npos and substr takes the whole value as the name. "=x" gives an
  // empty name, which is refused.
  std::string name = value.substr(0, equals);
  if (name.empty()) throw PageError::usage("'-t' needs NAME=VALUE or NAME");
  // Only the name is held to this: "a=b:c" passes with the value "b:c", while "a:b=c" is refused.
  if (name.find_first_of(":]") != std::string::npos) {
    throw PageError::usage("'-t' needs a meta-tag name without ':' and ']'");
  }
  // The test for npos can't be dropped: npos + 1 wraps to 0, and "-t draft" would then get "draft"
  // as its value instead of the empty one.
  std::string text = equals == std::string::npos ? "" : value.substr(equals + 1);
  t.page->metaTags.push_back(GivenMetaTag{name, text, *t.place});
}

// Reads a decimal number of at least 1. Because 0 is refused, a jobs value of 0 can stand for "-j
// was not given" in the checks after the scan.
void setJobs(Target t, const std::string& value) {
  int jobs = 0;
  for (char c : value) {
    // The size is tested before the next digit is added, which keeps the int from overflowing:
    // after "100000" one more digit is still taken, giving at most 1000009, and a digit after that
    // throws.
    if (c < '0' || c > '9' || jobs > 100000) throw PageError::usage("'-j' needs a number of pages");
    jobs = jobs * 10 + (c - '0');
  }
  // Catches "0" and also the empty value, for which the loop above does not run at all.
  if (jobs < 1) throw PageError::usage("'-j' needs a number of pages");
  t.run->jobs = jobs;
}

// "--links=MODE".
void setLinkChecking(Target t, const std::string& mode) {
  if (mode == "off") {
    t.run->links = LinkChecking::Off;
  } else if (mode == "warn") {
    t.run->links = LinkChecking::Warn;
  } else if (mode == "error") {
    t.run->links = LinkChecking::Error;
  } else {
    throw PageError::usage("'--links' needs off, warn or error");
  }
}

// A row of the option table. Exactly one of applyValue, flag and runFlag is set in a row;
// scanArguments tests the two flags first and then calls applyValue without a null test, so a row
// with none of them would crash.
struct Option {
  const char* name;
  void (*applyValue)(Target t, const std::string& value);  // null for a flag
  bool Settings::*flag;                                    // a page's flag
  bool RunOptions::*runFlag;                               // or the run's
  // What the flag becomes when the option is given: false for options such as -wl that switch a
  // warning off, true for those that switch something on. Unused in rows with applyValue.
  bool flagValue;
};

// The order of the rows doesn't matter, since names are compared whole: "-w" does not catch "-wl".
// "--serve" and "--links=" are missing because their values don't follow the pattern of the
// others; scanArguments handles them itself.
const Option kOptions[] = {
    {"-i", setInput, nullptr, nullptr, false},
    {"-o", [](Target t, const std::string& v) { t.page->outputPath = v; }, nullptr, nullptr, false},
    {"-m", [](Target t, const std::string& v) { t.page->menuPath = v; }, nullptr, nullptr, false},
    {"-mt", [](Target t, const std::string& v) { t.page->menuTemplatePath = v; }, nullptr, nullptr,
     false},
    {"-s", [](Target t, const std::string& v) { t.page->sitePrefix = v; }, nullptr, nullptr, false},
    {"-c", addContentFile, nullptr, nullptr, false},
    {"-d", [](Target t, const std::string& v) { t.page->depFilePath = v; }, nullptr, nullptr,
     false},
    {"-a", [](Target t, const std::string& v) { t.page->copyPath = v; }, nullptr, nullptr, false},
    {"-t", addMetaTag, nullptr, nullptr, false},
    {"-b", [](Target t, const std::string& v) { t.run->batchPath = v; }, nullptr, nullptr, false},
    {"-C", [](Target t, const std::string& v) { t.run->workFolder = v; }, nullptr, nullptr, false},
    {"-j", setJobs, nullptr, nullptr, false},
    {"-p", [](Target t, const std::string& v) { t.run->pages.push_back(v); }, nullptr, nullptr,
     false},
    {"-v", nullptr, &Settings::verbose, nullptr, true},
    {"-wl", nullptr, &Settings::warnEmptyMenuLink, nullptr, false},
    {"-wf", nullptr, &Settings::warnMenuWithoutFile, nullptr, false},
    {"-wt", nullptr, &Settings::warnUndefinedMetaTag, nullptr, false},
    {"-wm", nullptr, &Settings::warnMenuBlanks, nullptr, false},
    {"-wb", nullptr, &Settings::warnBrokenLinks, nullptr, false},
    {"-w", nullptr, nullptr, &RunOptions::watch, true},
    {"--poll", nullptr, nullptr, &RunOptions::poll, true},
    {"-h", nullptr, nullptr, &RunOptions::help, true},
    {"--help", nullptr, nullptr, &RunOptions::help, true},
    {"--version", nullptr, nullptr, &RunOptions::version, true},
};

// Returns null for an unknown name. A value joined to its option, as in "-j4", is not recognized.
const Option* findOption(const std::string& argument) {
  for (const Option& option : kOptions) {
    if (argument == option.name) return &option;
  }
  return nullptr;
}

// `first` is the index where the options begin: 1 for the command line, whose argument 0 is the
// program, and 0 for a batch line.
void scanArguments(const std::vector<std::string>& args, size_t first, Target target) {
  for (size_t i = first; i < args.size(); ++i) {
    // A null result is not an error yet: "--serve" and "--links=" are not in the table and are
    // dealt with before it is tested.
    const Option* option = findOption(args[i]);
    if (args[i] == "--serve") {
      // The address is optional: the next argument is one unless it is an option.
      target.run->serve = true;
      // Serving counts as watching, so the checks on a watch (a batch file that can be read again,
      // no -p) hold for it without being repeated.
      target.run->watch = true;
      // "--serve 8080 -v" takes 8080 as the address, "--serve -v" takes none. An empty argument
      // isn't taken either; the next round reports it as an unknown option.
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') {
        target.run->serveAddress = args[++i];
      }
      continue;
    }
    // compare copes with arguments shorter than eight characters, which simply differ. "--links"
    // without the '=' ends as an unknown option.
    if (args[i].compare(0, 8, "--links=") == 0) {
      setLinkChecking(target, args[i].substr(8));
      continue;
    }
    if (!option) throw PageError::usage("unknown option '" + args[i] + "'");
    if (option->flag) {
      target.page->*option->flag = option->flagValue;
    } else if (option->runFlag) {
      target.run->*option->runFlag = option->flagValue;
    } else {
      if (i + 1 >= args.size()) {
        throw PageError::usage(std::string("option '") + option->name + "' needs a value");
      }
      // The value is taken whatever it looks like: "-o -v" names the output "-v" and doesn't
      // switch on verbose. Moving i past it keeps it from being scanned as an option.
      option->applyValue(target, args[++i]);
    }
  }
}

}  // namespace

void scanCommandLine(const std::vector<std::string>& args, RunOptions* run, Settings* settings) {
  // Static, so the place that the Target points to outlives the call.
  static const std::string kPlace = "the command line";
  scanArguments(args, 1, Target{run, settings, &kPlace});
  if (run->batchPath.empty() && run->jobs != 0) {
    throw PageError::usage("'-j' needs a batch file (-b)");
  }
  if (run->batchPath.empty() && !run->pages.empty()) {
    throw PageError::usage("'-p' needs a batch file (-b)");
  }
  if (run->watch && !run->pages.empty()) {
    throw PageError::usage("'-p' makes pages of a batch once: it can not be used with a watch");
  }
  if (run->poll && !run->watch) throw PageError::usage("'--poll' needs a watch (-w)");
  if (run->watch && run->batchPath.empty()) {
    // Both options set watch, so serve decides which of them the message names.
    throw PageError::usage(run->serve ? "'--serve' needs a batch file (-b)"
                                      : "'-w' needs a batch file (-b)");
  }
  if (run->watch && run->batchPath == "-") {
    throw PageError::usage("'-w' needs a batch file that can be read again, not standard input");
  }
}

void scanBatchLine(const std::vector<std::string>& args, Settings* settings,
                   const std::string& place) {
  // A scratch RunOptions takes the options of the run that a batch line may not hold. Anything in
  // it that differs from its default shows that such an option was given, and the real run's
  // options are never touched. A new run option needs its own check below.
  RunOptions line;
  scanArguments(args, 0, Target{&line, settings, &place});
  if (!line.batchPath.empty()) throw PageError::usage("'-b' can not be used in a batch file");
  if (!line.workFolder.empty()) throw PageError::usage("'-C' can not be used in a batch file");
  if (line.jobs != 0) throw PageError::usage("'-j' can not be used in a batch file");
  if (!line.pages.empty()) throw PageError::usage("'-p' can not be used in a batch file");
  // --serve needs no test of its own, as it sets watch.
  if (line.watch || line.poll) {
    throw PageError::usage("'-w', '--poll' and '--serve' can not be used in a batch file");
  }
  if (line.links != LinkChecking::Default) {
    throw PageError::usage("'--links' can not be used in a batch file");
  }
  if (line.help || line.version) {
    throw PageError::usage("'--help' and '--version' can not be used in a batch file");
  }
}

// Looks at the settings as they stand, so a path may come from the common options or from the
// batch line.
void requirePageFiles(const Settings& settings) {
  if (settings.inputPath.empty()) throw PageError::usage("no input file (-i)");
  if (settings.outputPath.empty()) throw PageError::usage("no output file (-o)");
}

void requireMenuTemplate(const Settings& settings) {
  // The check goes one way: a menu template without a menu file is accepted.
  if (!settings.menuPath.empty() && settings.menuTemplatePath.empty()) {
    throw PageError::fault(
        "If a menu file is specified on the command line, the menu template file MUST also be "
        "specified!")
        .because(hintLine("give the menu template file with -mt FILE"));
  }
}

const std::string& bannerText() { return kBanner; }

const std::string& usageText() { return kUsage; }

const std::string& moreHelpText() { return kMoreHelp; }

const std::string& helpText() { return kHelp; }

const std::string& versionText() { return kVersion; }
