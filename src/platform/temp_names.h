// The names of temporary pages: "<page name>~<process id>.<8 hex digits>.tmp", so that they say
// which page and which process they belong to, cut to fit where the page's own name fits.
#ifndef VELMORA_PLATFORM_TEMP_NAMES_H_
#define VELMORA_PLATFORM_TEMP_NAMES_H_

#include <cstddef>
#include <string>

/// A seed for tempFileName that differs between processes and between calls.
unsigned long tempNameSeed(unsigned long pid);

/// A new temporary name for the page named `base` of process `pid`, at most `limit` bytes; the
/// page's name is cut (never inside a UTF-8 character) to make room. Advances `seed`.
std::string tempFileName(const std::string& base, long pid, unsigned long* seed, size_t limit);

/// The process id in a name that tempFileName made; -1 for any other name.
long tempFileOwner(const char* name);

#endif  // VELMORA_PLATFORM_TEMP_NAMES_H_
