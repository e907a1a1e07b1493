// A run of velmora: what its command line asks for, one page or a batch of pages.
#ifndef VELMORA_RUN_RUN_H_
#define VELMORA_RUN_RUN_H_

#include <string>
#include <vector>

#include "run/watch_run.h"

/// Does what the arguments (argument 0 is the program) ask for; returns the exit status.
/// `startServer` starts the preview server that --serve asks for (null: none can be).
int runCommandLine(const std::vector<std::string>& args,
                   const PageServerStart& startServer = nullptr);

#endif  // VELMORA_RUN_RUN_H_
