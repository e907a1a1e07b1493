// The ids that every heading of a Markdown text gets, so that a page can link to its sections.
// The rule, as a reader of the page sees it:
//   A heading's id is made from its text (velmora's tags, inline HTML and images left out, the
//   text of links, emphasis and code spans kept, blanks at both ends dropped): ASCII letters
//   become lower case; ASCII digits, '-' and '_' are kept; every blank (space, TAB, line end,
//   or another Unicode space) becomes '-'; ASCII and Unicode punctuation is dropped; every
//   other character, non-ASCII letters among them, is kept as it is. A heading whose text
//   leaves nothing gets "section". An id already given to a heading before it in the file gets
//   "-1" appended, or "-2", and so on: the first that no heading has yet.
#ifndef VELMORA_MARKDOWN_HEADING_IDS_H_
#define VELMORA_MARKDOWN_HEADING_IDS_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

/// The id a heading with the text `text` (UTF-8) is given when no heading before it has it.
std::string headingIdBase(std::string_view text);

/// The ids of the headings of one file, given in the order of the file.
class HeadingIds {
 public:
  /// The id of the next heading, whose text is `text`: unique among the ids given before.
  std::string next(std::string_view text);

 private:
  std::unordered_set<std::string> given_;
  std::unordered_map<std::string, size_t> nextNumber_;  ///< per base id: the number to try first
};

#endif  // VELMORA_MARKDOWN_HEADING_IDS_H_
