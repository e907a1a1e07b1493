#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <system_error>

#include "platform/standard_input.h"

bool readStandardInput(std::string* text, std::string* err) {
  // In binary mode the C runtime neither turns CR LF into LF nor stops at a Ctrl-Z.
  int in = _fileno(stdin);
  _setmode(in, _O_BINARY);
  char chunk[1 << 16];
  while (true) {
    int got = _read(in, chunk, sizeof chunk);
    if (got < 0) {
      if (err) {
        *err = std::generic_category().message(errno);
      }
      return false;
    }
    if (got == 0) {
      return true;
    }
    text->append(chunk, static_cast<size_t>(got));
  }
}
