// fatalError formats messages of any length (long paths make long messages) and removes the
// temporary page, so that an error never leaves a half-written page behind.
#include "driver/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/fuzzing.h"
#include "driver/output_file.h"

void fatalError(const char* format, ...) {
  char small[512];
  std::string message;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length >= static_cast<int>(sizeof small)) {
    message.resize(static_cast<size_t>(length) + 1);
    vsnprintf(&message[0], message.size(), format, again);
    message.resize(static_cast<size_t>(length));
  } else if (length >= 0) {
    message.assign(small, static_cast<size_t>(length));
  }
  va_end(again);
  discardOutputFile();
  fprintf(stderr, "\n\nError: %s\n", message.c_str());
#ifdef VELMORA_FUZZING
  throw RunEnded{1};
#else
  exit(1);
#endif
}
