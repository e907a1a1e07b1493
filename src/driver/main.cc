// velmora's entry point: scan the command line, check it, make the page.
#include <new>

#include "driver/command_line.h"
#include "driver/fatal_error.h"
#include "driver/generate_output.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  // Running out of memory anywhere ends the run like any other error.
  std::set_new_handler([] { fatalError("out of memory"); });
  // Messages and traces are bytes: a line feed must stay one line feed on every system.
  prepareStandardStreams();
  scanCommandLine(argc, argv);
  validateSettings();
  generateOutput();
  return 0;
}
