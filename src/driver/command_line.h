// The command line: the option scan into settings, the checks that follow it, the banner and
// the usage text.
#ifndef VELMORA_DRIVER_COMMAND_LINE_H_
#define VELMORA_DRIVER_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "driver/output_file.h"
#include "driver/settings.h"
#include "text/messages.h"
#include "text/read_file.h"

/// Reads `args` from position `first` on into `settings`, over what it holds already; a later
/// value replaces an earlier one. Usage error on a bad argument.
void scanCommandLine(const std::vector<std::string>& args, size_t first, Settings* settings);

/// Checks the scanned settings of a page in their fixed order (the banner first, with -v);
/// usage error or fatalError when they are wrong. `files` examines the page's inputs, `output`
/// is what the page replaces.
void validateSettings(const Settings& settings, Messages& messages, FileReader& files,
                      const OutputTarget& output);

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

#endif  // VELMORA_DRIVER_COMMAND_LINE_H_
