// The stand-ins for velmora's tags while the CommonMark library reads a Markdown text: words of
// ASCII lower-case letters and digits, which the library copies unchanged wherever they stand,
// with a prefix that neither the text nor its numeric character references hold.
#ifndef VELMORA_MARKDOWN_PLACEHOLDERS_H_
#define VELMORA_MARKDOWN_PLACEHOLDERS_H_

#include <cstddef>
#include <string>
#include <string_view>

/// What a placeholder stands for: a tag in HTML or text, a tag in a code span or a code block
/// (text there), or the place of a heading's opening tag.
enum class PlaceholderKind : char {
  Tag = 't',
  CodeSpanTag = 's',
  CodeBlockTag = 'c',
  Heading = 'h',
};

/// One placeholder found in a text.
struct FoundPlaceholder {
  PlaceholderKind kind;
  size_t index;  ///< the tag's or the heading's number
  size_t size;   ///< its length in bytes
};

/// A prefix that occurs nowhere in `text`, also not once its numeric character references to
/// ASCII letters and digits are decoded: "vlm" and letters other than 'v' and 'z', so that no
/// placeholder can begin inside another or straddle the text around it. Linear in the text.
std::string choosePlaceholderPrefix(std::string_view text);

/// Appends the placeholder `prefix`, kind, decimal index, 'z'.
void appendPlaceholder(std::string* out, const std::string& prefix, PlaceholderKind kind,
                       size_t index);

/// Reads the placeholder that `text` begins with; false when it begins with none.
bool readPlaceholder(std::string_view text, const std::string& prefix, FoundPlaceholder* found);

#endif  // VELMORA_MARKDOWN_PLACEHOLDERS_H_
