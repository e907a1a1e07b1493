// velmora's entry point: scan the command line, check it, make the page.
#include <new>

#include "driver/command_line.h"
#include "driver/fatal_error.h"
#include "driver/generate_output.h"

int main(int argc, char** argv) {
  // Running out of memory anywhere ends the run like any other error.
  std::set_new_handler([] { fatalError("out of memory"); });
  scanCommandLine(argc, argv);
  validateSettings();
  generateOutput();
  return 0;
}
