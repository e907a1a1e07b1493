// The front matter a Markdown content file may begin with: "---" alone on its first line, then
// "name: value" lines, then "---" alone; its names become the page's meta-tags. Only this flat
// form is read, and anything richer is an error that names its line and says what is read.
#ifndef VELMORA_MARKDOWN_FRONT_MATTER_H_
#define VELMORA_MARKDOWN_FRONT_MATTER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// One "name: value" of the front matter.
struct FrontMatterEntry {
  std::string name;
  std::string value;  ///< unquoted and unescaped; a list as its items joined by ", "
  size_t line = 0;    ///< the byte offset of the entry's line in the text
};

/// What the front matter of a text holds, or why it could not be read.
struct FrontMatter {
  bool present = false;  ///< the text begins with a "---" line (or with a "+++" one, an error)
  std::vector<FrontMatterEntry> entries;  ///< in the order of the text
  size_t bodyStart = 0;  ///< the first byte after the closing "---" line; 0 without front matter
  std::string error;     ///< empty when it was read; otherwise what is wrong
  size_t errorLine = 0;  ///< with an error: the byte offset of the line it is about
};

/// Reads the front matter at the start of `text` (after a UTF-8 byte-order mark, if any). A
/// text whose first line is not "---" (blanks may follow) has none, and its body is the whole.
///
/// Each line between the two "---" lines is empty, a comment ('#' first, after blanks or not),
/// "name: value", or "- item" under a "name:" with nothing after it. A name is plain text up to
/// the first ':' followed by a blank or the line's end, and holds no blank, ':' or ']'. A value
/// is plain (up to a " #" comment, trailing blanks dropped, holding no ": "), 'single-quoted'
/// ('' for a quote), "double-quoted" (backslash escapes as YAML reads them), or a list written
/// [a, b] on one line or as "- a" lines, kept as its items joined by ", ". Nested maps,
/// anchors and aliases, tags, block scalars, values continued on the next line and a block that
/// never closes are errors, and so is a "+++" first line.
FrontMatter readFrontMatter(std::string_view text);

/// The hint for a front-matter error: what velmora reads.
extern const char kFrontMatterHint[];

#endif  // VELMORA_MARKDOWN_FRONT_MATTER_H_
