// The edits are counted as the optimal string alignment distance: a swap of two neighbours is
// one edit, as a typist makes it, and no byte is edited twice.
#include "template/near_names.h"

#include <algorithm>

namespace {

// The most edits a name may be away from the one written and still be near it.
const size_t kMostEdits = 2;

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// How many edits make `a` into `b`; at most `limit` + 1.
size_t editsBetween(const std::string& a, const std::string& b, size_t limit) {
  if (a.size() > b.size() + limit || b.size() > a.size() + limit) return limit + 1;
  auto same = [&](size_t i, size_t j) { return lowerCase(a[i]) == lowerCase(b[j]); };
  // Three rows of the table: the one before the last, the last, and the one being filled.
  std::vector<size_t> older(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      row[j] = std::min(
          {previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
      if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1)) {
        row[j] = std::min(row[j], older[j - 2] + 1);
      }
    }
    std::swap(older, previous);
    std::swap(previous, row);
  }
  return std::min(previous[b.size()], limit + 1);
}

// The nearest of `candidates` to `written` with `length` bytes that count for how near a name
// must be.
NearName nearest(const std::string& written, size_t length,
                 const std::vector<std::string>& candidates) {
  if (length == 0) return NearName();
  // A short word is as near to many names as to none: "at" is one edit from "Tag".
  size_t allowed = std::min(kMostEdits, (length - 1) / 2);
  NearName best;
  best.edits = allowed + 1;
  for (size_t i = 0; i < candidates.size(); ++i) {
    size_t edits = editsBetween(written, candidates[i], allowed);
    if (edits < best.edits) {
      best.index = i;
      best.edits = edits;
    }
  }
  if (best.edits > allowed) return NearName();
  return best;
}

}  // namespace

NearName nearestName(const std::string& written, const std::vector<std::string>& candidates) {
  return nearest(written, written.size(), candidates);
}

NearName nearestFileName(const std::string& written, const std::vector<std::string>& names) {
  std::string::size_type dot = written.rfind('.');
  return nearest(written, dot == std::string::npos || dot == 0 ? written.size() : dot, names);
}
