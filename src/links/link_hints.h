// Hints for a link that leads nowhere: the existing name nearest to the one it names (by edit
// distance, bounded so that a search through 100,000 names stays fast), the nearest id for a
// fragment that names none, and how the page would write the link to the name found.
#ifndef VELMORA_LINKS_LINK_HINTS_H_
#define VELMORA_LINKS_LINK_HINTS_H_

#include <string>
#include <vector>

/// The names of a site (or the ids of a page), ready to be searched for the nearest one.
/// Read only once made, so threads may share it.
class NameHints {
 public:
  explicit NameHints(std::vector<std::string> names);

  /// The name nearest to `missing` by edit distance (a byte inserted, removed or replaced is
  /// one step) when one is within a quarter of its length (and at least 2 steps); of names
  /// equally near, one in the same folder, then the first in byte order. "" when none is near.
  std::string nearest(const std::string& missing) const;

 private:
  std::vector<std::string> names_;  // by length, then bytes
};

/// The edit distance between `a` and `b`, or a number above `bound` when it is above it.
size_t boundedEditDistance(const std::string& a, const std::string& b, size_t bound);

/// The link that a page at `from` writes for the file `to` (both relative to the output
/// folder, '/' between names): "book02.html", "../index.html", "books/".
std::string relativeLink(const std::string& from, const std::string& to);

#endif  // VELMORA_LINKS_LINK_HINTS_H_
