/*
 * Appends standard input to the caller's text chunk by chunk, so bytes read before a failure stay
 * there.
 */
#include <errno.h>
#include <unistd.h>

#include <system_error>

#include "platform/standard_input.h"

bool readStandardInput(std::string* text, std::string* err) {
  char chunk[1 << 16];
  while (true) {
    ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    // A signal came before any byte: ask again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // A folder given as standard input, say.
      if (err) *err = std::generic_category().message(errno);
      return false;
    }
    if (got == 0) return true;
    text->append(chunk, static_cast<size_t>(got));
  }
}
