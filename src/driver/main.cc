// velmora's entry point: one page from the command line, or a whole site from a batch file.
#include <string>
#include <vector>

#include "driver/run.h"
#include "driver/serve_run.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  prepareProcess();
  return runCommandLine(commandLineArguments(argc, argv), startPreviewServer);
}
