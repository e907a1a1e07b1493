// Where a content file's body is, found as a browser's parser finds it: after the first opening
// body tag (a comment, or the text of a script, a style or a title, holds no tags), up to the
// closing body tag after it or, where HTML lets a file leave that out, to its closing </html>
// or its end. Text in UTF-16 or UTF-32, which no byte scan can read, is named, not cut.
#ifndef VELMORA_TEMPLATE_BODY_TAGS_H_
#define VELMORA_TEMPLATE_BODY_TAGS_H_

#include <cstddef>

/// Where the body of a content file lies.
struct BodyCut {
  const char* start = nullptr;     ///< the first byte after the opening tag; null when none
  const char* end = nullptr;       ///< the first byte after the body, when `start` is set
  const char* encoding = nullptr;  ///< set (for example "UTF-16, little-endian") when the file
                                   ///< begins with the byte-order mark of a wide encoding
};

/// The body of the file whose `size` bytes are `text` (a NUL byte follows them; the text seen
/// ends at the first NUL).
///
/// The opening tag is the first start tag named "body" in any letter case, with or without
/// attributes; where that first one is written "<body>" or "<BODY>", the first "<body>" of
/// the file comes before a "<BODY>", as in files that have only these forms. The closing tag is
/// the first end tag named "body" after the opening one (blanks and line ends may stand before
/// its '>'), with the same precedence of "</body>" over "</BODY>". Without one the body ends at
/// the first "</html>" after the opening tag, less the blanks before it, or at the end of the
/// text (or at a tag that the text ends inside).
BodyCut findBody(const char* text, size_t size);

/// The text of the first title element before the body of the file whose `size` bytes are
/// `text`, as the file writes it (character references and all), without the blanks around it;
/// false when the file has none there.
bool findHeadTitle(const char* text, size_t size, const char** begin, const char** end);

/// The name of the wide encoding (for example "UTF-16, little-endian") whose byte-order mark
/// begins the `size` bytes at `text`; null for none.
const char* wideEncodingOf(const char* text, size_t size);

#endif  // VELMORA_TEMPLATE_BODY_TAGS_H_
