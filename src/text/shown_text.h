// How bytes from files, names and command lines are shown in messages: every control byte but
// TAB is written as an escape ("\n", "\r", "\x1b"), so that no text can move the terminal's
// cursor, set its title, clear it, or begin a message line of its own.
#ifndef VELMORA_TEXT_SHOWN_TEXT_H_
#define VELMORA_TEXT_SHOWN_TEXT_H_

#include <string>

/// `text` with every control byte but TAB escaped, line feeds included: for a part of a line.
/// Control bytes are those below 0x20, 0x7f, and the C1 controls (U+0080 to U+009F in UTF-8,
/// or a lone byte 0x80 to 0x9f of another encoding).
std::string shownText(const std::string& text);

/// The same, but line feeds stay: for whole message lines, each ended by its line feed.
std::string shownLines(const std::string& text);

#endif  // VELMORA_TEXT_SHOWN_TEXT_H_
