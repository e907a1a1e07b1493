// Hints for a link that leads nowhere: the existing name nearest to the one it names (by edit
// distance, bounded so that a search through 100,000 names stays fast), the nearest id for a
// fragment that names none, and how the page would write the link to the name found.
#ifndef VELMORA_LINKS_LINK_HINTS_H_
#define VELMORA_LINKS_LINK_HINTS_H_

#include <map>
#include <string>
#include <vector>

/// The names of a site (or the ids of a page), ready to be searched for the nearest one.
/// Read only once made, so threads may share it.
class NameHints {
 public:
  explicit NameHints(std::vector<std::string> names);

  /// A name near to `missing` by edit distance (a byte inserted, removed or replaced is one
  /// step), found by its parts: the name in the same folder nearest to its own, or a name in
  /// the existing folder nearest to its folder, each part within a quarter of its length (and
  /// at least 2 steps); or the same name in the folder nearest to its own, within half the
  /// folder's length (and at least 3). Of these the nearest as a whole; "" when none is near.
  std::string nearest(const std::string& missing) const;

 private:
  std::map<std::string, std::vector<std::string>> folders_;  // the names in each, sorted
  std::vector<std::string> folderNames_;                     // sorted
  std::map<std::string, std::vector<std::string>> byBase_;   // the folders each name is in
};

/// The edit distance between `a` and `b`, or a number above `bound` when it is above it.
size_t boundedEditDistance(const std::string& a, const std::string& b, size_t bound);

/// The link that a page at `from` writes for the file `to` (both relative to the output
/// folder, '/' between names): "book02.html", "../index.html", "books/".
std::string relativeLink(const std::string& from, const std::string& to);

#endif  // VELMORA_LINKS_LINK_HINTS_H_
