// The page's dependency file in the make syntax that make and ninja read: the output as the
// target, every input of the page as a prerequisite, and an empty rule for each input.
#ifndef VELMORA_DRIVER_DEP_FILE_H_
#define VELMORA_DRIVER_DEP_FILE_H_

#include <string>

/// A path escaped for a make rule: blanks, '#' and '$', and backslashes in front of them.
std::string escapeForMake(const std::string& path);

/// Writes the dependency file to depFilePath in one step; fatal "can not write dependency file".
void writeDepFile();

#endif  // VELMORA_DRIVER_DEP_FILE_H_
