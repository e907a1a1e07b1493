// The settings of one page, filled by the command-line scan (and, in a batch, by the page's
// line on top of the common options) and only read afterwards; and the options of the run.
#ifndef VELMORA_PAGE_SETTINGS_H_
#define VELMORA_PAGE_SETTINGS_H_

#include <string>
#include <vector>

#include "template/content_files.h"
#include "template/meta_tags.h"

struct Settings {
  bool verbose = false;
  bool warnEmptyMenuLink = true;
  bool warnMenuWithoutFile = true;
  bool warnUndefinedMetaTag = true;
  bool warnMenuBlanks = true;   ///< "-wm" turns off the warnings about blanks in menu lines
  bool warnBrokenLinks = true;  ///< "-wb" leaves the page's links unchecked
  std::string inputPath;
  std::string inputDir;
  std::string outputPath;
  std::string menuPath;
  std::string menuTemplatePath;
  std::string sitePrefix;
  ContentFileMap contentFiles;
  std::string depFilePath;  ///< where to write the page's dependency file; empty for none
  std::string copyPath;     ///< "-a": the file copied as it is to the output; empty for a page
  std::vector<GivenMetaTag> metaTags;  ///< "-t": defined before the content files' definitions
};

/// "--links=": whether the links of the run's pages are checked, and what a broken one does.
enum class LinkChecking {
  Default,  ///< checked in a batch and its watch, a warning each; not for a page made alone
  Off,      ///< not checked
  Warn,     ///< checked, a warning each
  Error,    ///< checked, and a broken one fails the run (exit status 1)
};

/// What the command line asks of the run as a whole, apart from its pages.
struct RunOptions {
  std::string batchPath;    ///< "-b": the batch file of a whole site; empty for one page
  std::string workFolder;   ///< "-C": the folder velmora works in; empty for where it started
  std::string startFolder;  ///< with -C: the absolute path of the folder velmora started in
  int jobs = 0;             ///< "-j": pages made at once in a batch; 0 when not given
  std::vector<std::string> pages;  ///< "-p": with -b, the pages of the batch to make; empty: all
  bool watch = false;        ///< "-w": after the batch, make again what its changed files make
  bool poll = false;         ///< "--poll": watch by comparing file statuses at intervals
  bool serve = false;        ///< "--serve": serve the pages while watching (implies -w)
  std::string serveAddress;  ///< the "[[ADDR:]PORT]" given after --serve; empty for none
  LinkChecking links = LinkChecking::Default;  ///< "--links=off|warn|error"
  bool help = false;                           ///< "-h", "--help": show the help
  bool version = false;                        ///< "--version": show the version
};

#endif  // VELMORA_PAGE_SETTINGS_H_
