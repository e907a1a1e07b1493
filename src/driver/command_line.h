// The command line: the option scan into settings, the checks that follow it, the banner and
// the usage text.
#ifndef VELMORA_DRIVER_COMMAND_LINE_H_
#define VELMORA_DRIVER_COMMAND_LINE_H_

/// Reads the arguments (argument 0 ignored) into settings; prints the usage on a bad argument.
void scanCommandLine(int argc, const char* const* argv);

/// Checks the scanned settings in their fixed order; prints the usage or ends through fatalError.
void validateSettings();

/// Writes the banner to standard output.
void printBanner();

/// Writes the banner to standard output and the usage text to standard error; exits with 1.
[[noreturn]] void printUsage();

#endif  // VELMORA_DRIVER_COMMAND_LINE_H_
