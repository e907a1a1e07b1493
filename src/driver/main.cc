// velmora's entry point: scan the command line, check it, make the page.
#include <new>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/fatal_error.h"
#include "driver/generate_output.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  // Running out of memory anywhere ends the run like any other error.
  std::set_new_handler([] { fatalError("out of memory"); });
  // Messages and traces are bytes: a line feed must stay one line feed on every system.
  prepareStandardStreams();
  // The arguments as UTF-8 on every system (on Windows the UTF-16 command line holds any name).
  std::vector<std::string> arguments = commandLineArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  scanCommandLine(static_cast<int>(pointers.size()), pointers.data());
  validateSettings();
  generateOutput();
  return 0;
}
