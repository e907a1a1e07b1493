// A run of velmora: what its command line asks for, one page or a batch of pages.
#ifndef VELMORA_DRIVER_RUN_H_
#define VELMORA_DRIVER_RUN_H_

#include <string>
#include <vector>

/// Does what the arguments (argument 0 is the program) ask for; returns the exit status.
int runCommandLine(const std::vector<std::string>& args);

#endif  // VELMORA_DRIVER_RUN_H_
