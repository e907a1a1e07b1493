// The page's dependency file in the make syntax that make and ninja read: the output as the
// target, every input of the page as a prerequisite, and an empty rule for each input.
#ifndef VELMORA_DRIVER_DEP_FILE_H_
#define VELMORA_DRIVER_DEP_FILE_H_

#include <string>
#include <vector>

#include "driver/page.h"

/// A path escaped for a make rule: blanks, '#' and '$', and backslashes in front of them.
std::string escapeForMake(const std::string& path);

/// The dependency file's text for the page's `inputs`; fatal when a name holds a line feed,
/// which make's syntax cannot hold.
std::string depFileText(const Settings& settings, const std::vector<std::string>& inputs);

/// Writes the page's dependency file for its `inputs` in one step; fatal "can not write
/// dependency file".
void writeDepFile(Page& page, const std::vector<std::string>& inputs);

#endif  // VELMORA_DRIVER_DEP_FILE_H_
