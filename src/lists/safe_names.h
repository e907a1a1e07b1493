// The file names of the pages that a list makes for the values of a meta-tag: a value made a
// name that is safe on every system (no separator, no "..", no control byte, not too long, no
// device name of Windows), and two values whose names would be one file on a case-blind file
// system told apart.
#ifndef VELMORA_LISTS_SAFE_NAMES_H_
#define VELMORA_LISTS_SAFE_NAMES_H_

#include <string>
#include <vector>

/// The values of a meta-tag that holds several: its text split at commas, each without the
/// blanks around it; empty ones and repeats left out, in the order they are written.
std::vector<std::string> splitValues(const std::string& value);

/// The name for `value` (HTML, as a page writes it): its character references decoded; each
/// byte but ASCII letters and digits, '-', '_' and those of UTF-8 characters beyond ASCII a
/// '-', no two in a row, none first or last; "_" when nothing is left; a Windows device name
/// ("con", "NUL", "com1") with "_" after it; longer than 64 bytes cut there, at a character's
/// end, with '-' and 8 hex digits of the whole value's digest after it.
std::string safeName(const std::string& value);

/// The names of `values` (distinct, in byte order), each one's safeName, with "-2", "-3", ...
/// after a name that an earlier value's name is on a case-blind file system; `warnings` gets
/// one line for each such pair, naming both values.
std::vector<std::string> safeNames(const std::vector<std::string>& values,
                                   std::vector<std::string>* warnings);

/// `name` as a case-blind file system compares it: ASCII and Latin-1 letters in lower case.
std::string foldedName(const std::string& name);

#endif  // VELMORA_LISTS_SAFE_NAMES_H_
