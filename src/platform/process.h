// The process as the operating system starts and ends it: its arguments, its standard streams,
// and the signals that end it, which must not leave temporary files behind.
#ifndef VELMORA_PLATFORM_PROCESS_H_
#define VELMORA_PLATFORM_PROCESS_H_

#include <cstdio>
#include <string>
#include <vector>

/// The program's arguments as UTF-8 byte strings (argument 0 included): on POSIX argv as it is,
/// on Windows read from the UTF-16 command line, so that any name can be given.
std::vector<std::string> commandLineArguments(int argc, char** argv);

/// Makes standard output and standard error pass every byte unchanged (no line-end conversion;
/// on Windows what goes to a console is written so that UTF-8 text shows as such), and sets up
/// the process: a file-size limit fails a write instead of killing the process, and an
/// interrupted run removes its temporary files before it ends as the signal would.
void prepareProcess();

/// True when `file` is a terminal (a console).
bool isTerminal(FILE* file);

#endif  // VELMORA_PLATFORM_PROCESS_H_
