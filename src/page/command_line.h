// The command line: the option scan into settings, the checks that follow it, the banner and
// the usage text.
#ifndef VELMORA_PAGE_COMMAND_LINE_H_
#define VELMORA_PAGE_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "page/output_file.h"
#include "page/settings.h"
#include "text/messages.h"
#include "text/read_file.h"

/// Reads the run's command line `args` (argument 0 is the program) into the run's options and
/// the page options `settings`, in one pass; a later value replaces an earlier one. Throws a
/// usage error on a bad argument, whatever else the line holds.
void scanCommandLine(const std::vector<std::string>& args, RunOptions* run, Settings* settings);

/// Reads the arguments of a batch line into `settings`, over the common options it holds
/// already; `place` (FILE:LINE) is where its meta-tags are said to be given. Throws a usage
/// error on a bad argument, or on an option of the run as a whole.
void scanBatchLine(const std::vector<std::string>& args, Settings* settings,
                   const std::string& place = "the batch file");

/// Checks the scanned settings of a page in their fixed order (the banner first, with -v);
/// throws when they are wrong. `files` examines the page's inputs, `output` is what the page
/// replaces.
void validateSettings(const Settings& settings, Messages& messages, FileReader& files,
                      const OutputTarget& output);

/// The error for an output, and for a dependency file, that is a file the page is made from.
extern const char kOutputIsInput[];
extern const char kDepFileIsInput[];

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
