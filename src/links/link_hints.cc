#include "links/link_hints.h"

#include <algorithm>
#include <cstdint>

namespace {

size_t boundFor(size_t length) { return std::max<size_t>(2, length / 4); }

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Myers' bit-parallel edit distance for a pattern of at most 64 bytes: one pass over `text`,
// a machine word a column. Stops once the distance cannot come back within `bound`.
size_t bitParallelDistance(const std::string& pattern, const std::string& text, size_t bound) {
  uint64_t peq[256] = {};
  size_t m = pattern.size();
  for (size_t i = 0; i < m; ++i) peq[static_cast<unsigned char>(pattern[i])] |= uint64_t{1} << i;
  uint64_t pv = ~uint64_t{0}, mv = 0, last = uint64_t{1} << (m - 1);
  size_t score = m;
  for (size_t j = 0; j < text.size(); ++j) {
    uint64_t eq = peq[static_cast<unsigned char>(text[j])];
    uint64_t xv = eq | mv;
    uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
    uint64_t ph = mv | ~(xh | pv);
    uint64_t mh = pv & xh;
    if (ph & last) {
      ++score;
    } else if (mh & last) {
      --score;
    }
    ph = (ph << 1) | 1;
    mh <<= 1;
    pv = mh | ~(xv | ph);
    mv = ph & xv;
    size_t left = text.size() - j - 1;
    if (score > bound + left) return bound + 1;
  }
  return score;
}

// The plain two-row table, for longer patterns, cut short once a whole row is past `bound`.
size_t tableDistance(const std::string& a, const std::string& b, size_t bound) {
  std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    next[0] = i;
    size_t least = next[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t replace = row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      next[j] = std::min({replace, row[j] + 1, next[j - 1] + 1});
      least = std::min(least, next[j]);
    }
    if (least > bound) return bound + 1;
    row.swap(next);
  }
  return row[b.size()];
}

}  // namespace

size_t boundedEditDistance(const std::string& a, const std::string& b, size_t bound) {
  size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > bound) return bound + 1;
  if (a.empty()) return b.size();
  if (a.size() <= 64) return bitParallelDistance(a, b, bound);
  if (b.size() <= 64 && !b.empty()) return bitParallelDistance(b, a, bound);
  return tableDistance(a, b, bound);
}

NameHints::NameHints(std::vector<std::string> names) : names_(std::move(names)) {
  std::sort(names_.begin(), names_.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
}

std::string NameHints::nearest(const std::string& missing) const {
  size_t bound = boundFor(missing.size());
  size_t shortest = missing.size() > bound ? missing.size() - bound : 0;
  auto first = std::lower_bound(names_.begin(), names_.end(), shortest,
                                [](const std::string& name, size_t n) { return name.size() < n; });
  std::string folder = folderOf(missing);
  const std::string* best = nullptr;
  size_t bestDistance = bound + 1;
  bool bestSameFolder = false;
  for (auto it = first; it != names_.end() && it->size() <= missing.size() + bound; ++it) {
    size_t distance = boundedEditDistance(missing, *it, bestDistance);
    if (distance > bound || distance == 0) continue;
    bool sameFolder = folderOf(*it) == folder;
    bool better =
        distance < bestDistance ||
        (distance == bestDistance && ((sameFolder && !bestSameFolder) ||
                                      (sameFolder == bestSameFolder && best && *it < *best)));
    if (better) {
      best = &*it;
      bestDistance = distance;
      bestSameFolder = sameFolder;
    }
  }
  return best ? *best : std::string();
}

std::string relativeLink(const std::string& from, const std::string& to) {
  // The folders the two share, then a ".." for each of the page's own that is left.
  size_t common = 0;
  for (size_t i = 0; i < from.size() && i < to.size() && from[i] == to[i]; ++i) {
    if (from[i] == '/') common = i + 1;
  }
  std::string link;
  for (size_t i = common; i < from.size(); ++i) {
    if (from[i] == '/') link += "../";
  }
  std::string rest = to.substr(common);
  const std::string index = "index.html";
  if (rest == index) return link.empty() ? "./" : link;
  if (rest.size() > index.size() &&
      rest.compare(rest.size() - index.size(), index.size(), index) == 0 &&
      rest[rest.size() - index.size() - 1] == '/') {
    rest.erase(rest.size() - index.size());
  }
  return link + rest;
}
