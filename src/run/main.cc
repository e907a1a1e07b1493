// velmora's entry point: one page from the command line, or a whole site from a batch file.
#include <string>
#include <vector>

#include "platform/process.h"
#include "run/run.h"
#include "run/serve_run.h"

int main(int argc, char** argv) {
  prepareProcess();
  return runCommandLine(commandLineArguments(argc, argv), startPreviewServer);
}
