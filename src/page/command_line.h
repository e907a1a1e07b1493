// The command line: the option scan into settings, the checks that follow it, the banner and
// the usage text.
#ifndef VELMORA_PAGE_COMMAND_LINE_H_
#define VELMORA_PAGE_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "page/settings.h"

/// Reads the run's command line `args` (argument 0 is the program) into the run's options and
/// the page options `settings`, in one pass; a later value replaces an earlier one. Throws a
/// usage error on a bad argument, whatever else the line holds.
void scanCommandLine(const std::vector<std::string>& args, RunOptions* run, Settings* settings);

/// Reads the arguments of a batch line into `settings`, over the common options it holds
/// already; `place` (FILE:LINE) is where its meta-tags are said to be given. Throws a usage
/// error on a bad argument, or on an option of the run as a whole.
void scanBatchLine(const std::vector<std::string>& args, Settings* settings,
                   const std::string& place = "the batch file");

/// Throws the usage error for a page without its template (-i) or its output (-o).
void requirePageFiles(const Settings& settings);

/// Throws the error for a menu file given without its menu template file.
void requireMenuTemplate(const Settings& settings);

/// The banner, with its line feed.
const std::string& bannerText();

/// The usage text.
const std::string& usageText();

/// The line after the usage text that points to the whole help.
const std::string& moreHelpText();

/// The whole help: every option, one line each.
const std::string& helpText();

/// The version line.
const std::string& versionText();

#endif  // VELMORA_PAGE_COMMAND_LINE_H_
