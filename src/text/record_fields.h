// The fields of velmora's record files: a line of fields apart by TABs, in which '%', TAB, CR
// and LF are written as %25, %09, %0D and %0A, so that a line stays one line whatever a name
// holds. Writing a field, and reading one back as text or as a view.
#ifndef VELMORA_TEXT_RECORD_FIELDS_H_
#define VELMORA_TEXT_RECORD_FIELDS_H_

#include <deque>
#include <string>
#include <string_view>

/// Appends a TAB and `text` with its '%', TAB, CR and LF escaped.
void appendRecordField(std::string_view text, std::string* out);

/// The text that `field`'s escapes stand for, in `text`; false when they are damaged.
bool recordFieldText(std::string_view field, std::string* text);

/// The text of `field` as a view: of the field itself, or where it holds escapes, of the text
/// they stand for, kept in `decoded`. False when its escapes are damaged.
bool recordFieldView(std::string_view field, std::deque<std::string>* decoded,
                     std::string_view* text);

#endif  // VELMORA_TEXT_RECORD_FIELDS_H_
