// How near a misspelt name is to the names it may have been meant as, for the hints that name
// the closest: a tag for an unknown one, a file of its folder for a missing included file.
#ifndef VELMORA_TEMPLATE_NEAR_NAMES_H_
#define VELMORA_TEMPLATE_NEAR_NAMES_H_

#include <cstddef>
#include <string>
#include <vector>

/// The name in `candidates` nearest to `written`, and how near.
struct NearName {
  size_t index = static_cast<size_t>(-1);  ///< in `candidates`; -1 when none is near
  size_t edits = 0;                        ///< 0: the two differ in letter case alone
};

/// The first of the `candidates` with the fewest edits from `written`, when that one is near:
/// an edit adds, leaves out or changes a byte, or swaps two neighbours, letter case aside, and
/// a name is near with one edit when `written` has three bytes or more, with two when it has
/// five or more (so "Tga" is near "Tag", "at" near nothing).
NearName nearestName(const std::string& written, const std::vector<std::string>& candidates);

/// The same for file names, but the bytes that make a name near are counted without the
/// extension of `written` (so "foter.html" is near "footer.html", "part.html" not near
/// "page.html").
NearName nearestFileName(const std::string& written, const std::vector<std::string>& names);

#endif  // VELMORA_TEMPLATE_NEAR_NAMES_H_
