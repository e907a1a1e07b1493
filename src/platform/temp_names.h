// The names of temporary pages, cut to fit where the page's own name fits (never inside a UTF-8
// character). Beside the page: ".<page name>~velmora.tmp", and "~velmora-<n>.tmp" for the n-th
// run that writes the same page at the same time; in a folder of their own:
// "<page name>~<process id>.<8 hex digits>.tmp". Either way the name says whose it is.
#ifndef VELMORA_PLATFORM_TEMP_NAMES_H_
#define VELMORA_PLATFORM_TEMP_NAMES_H_

#include <cstddef>
#include <string>

/// The temporary name beside the page named `base` in slot `slot`, at most `limit` bytes.
std::string slotTempName(const std::string& base, int slot, size_t limit);

/// A seed for tempFileName that differs between processes and between calls.
unsigned long tempNameSeed(unsigned long pid);

/// A new temporary name for the page named `base` of process `pid`, at most `limit` bytes.
/// Advances `seed`.
std::string tempFileName(const std::string& base, long pid, unsigned long* seed, size_t limit);

/// The process id in a name that tempFileName made; -1 for any other name.
long tempFileOwner(const char* name);

#endif  // VELMORA_PLATFORM_TEMP_NAMES_H_
