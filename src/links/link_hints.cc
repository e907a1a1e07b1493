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

NameHints::NameHints(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::vector<std::string>& entries = folders_[folder];
    if (entries.empty()) folderNames_.push_back(folder);
    entries.push_back(base);
    byBase_[base].push_back(folder);
  }
  std::sort(folderNames_.begin(), folderNames_.end());
  for (auto& entry : byBase_) std::sort(entry.second.begin(), entry.second.end());
}

namespace {

// A search of the sorted names as the trie of their prefixes, without building it: a node is
// a prefix and the range of names that share it, and it carries the row of the edit-distance
// table for that prefix against the missing name. A prefix whose row is all past the bound has
// no name below it near enough, so most of the names are never looked at.
class NearestSearch {
 public:
  NearestSearch(const std::vector<std::string>& names, const std::string& missing, size_t bound)
      : names_(names), missing_(missing), bound_(bound), folder_(folderOf(missing)) {}

  const std::string* run() {
    std::vector<size_t> row(missing_.size() + 1);
    for (size_t j = 0; j < row.size(); ++j) row[j] = j;
    if (!names_.empty()) visit(0, names_.size(), 0, row);
    return best_;
  }

 private:
  size_t limit() const { return std::min(bound_, bestDistance_); }

  void offer(const std::string& name, size_t distance) {
    if (distance == 0 || distance > limit()) return;  // the name itself is not missing
    bool sameFolder = folderOf(name) == folder_;
    // The names come in byte order, so of names alike in the rest the first one stays.
    if (best_ && distance == bestDistance_ && (!sameFolder || bestSameFolder_)) return;
    best_ = &name;
    bestDistance_ = distance;
    bestSameFolder_ = sameFolder;
  }

  // The names [lo, hi) share their first `depth` bytes, whose row is `row`.
  void visit(size_t lo, size_t hi, size_t depth, const std::vector<size_t>& row) {
    if (names_[lo].size() == depth) offer(names_[lo++], row.back());  // a prefix sorts first
    std::vector<size_t> next(row.size());
    while (lo < hi) {
      char c = names_[lo][depth];
      // The names in the range that have `c` next.
      size_t end =
          static_cast<size_t>(std::upper_bound(names_.begin() + static_cast<std::ptrdiff_t>(lo),
                                               names_.begin() + static_cast<std::ptrdiff_t>(hi), c,
                                               [depth](char value, const std::string& name) {
                                                 return static_cast<unsigned char>(value) <
                                                        static_cast<unsigned char>(name[depth]);
                                               }) -
                              names_.begin());
      next[0] = row[0] + 1;
      size_t least = next[0];
      for (size_t j = 1; j < row.size(); ++j) {
        size_t replace = row[j - 1] + (missing_[j - 1] == c ? 0 : 1);
        next[j] = std::min({replace, row[j] + 1, next[j - 1] + 1});
        least = std::min(least, next[j]);
      }
      if (least <= limit()) visit(lo, end, depth + 1, next);
      lo = end;
    }
  }

  const std::vector<std::string>& names_;
  const std::string& missing_;
  size_t bound_;
  std::string folder_;
  const std::string* best_ = nullptr;
  size_t bestDistance_ = static_cast<size_t>(-1);
  bool bestSameFolder_ = false;
};

}  // namespace

std::string NameHints::nearest(const std::string& missing) const {
  // The name is searched for by its parts, each among few: its own name in its folder, the
  // same name in another folder, or a name in the folder nearest to its own. Of what these
  // find, the name nearest as a whole wins.
  size_t slash = missing.rfind('/');
  std::string folder = slash == std::string::npos ? "" : missing.substr(0, slash);
  std::string base = slash == std::string::npos ? missing : missing.substr(slash + 1);
  auto join = [](const std::string& f, const std::string& b) {
    return f.empty() ? b : f + "/" + b;
  };
  std::vector<std::string> found;
  auto inFolder = [&](const std::string& f) {
    auto entries = folders_.find(f);
    if (entries == folders_.end()) return;
    if (std::binary_search(entries->second.begin(), entries->second.end(), base)) {
      found.push_back(join(f, base));
    } else if (const std::string* near =
                   NearestSearch(entries->second, base, boundFor(base.size())).run()) {
      found.push_back(join(f, *near));
    }
  };
  inFolder(folder);
  auto elsewhere = byBase_.find(base);
  if (elsewhere != byBase_.end()) {
    // The same name is itself a strong sign: its folder may be further off.
    size_t bound = std::max<size_t>(3, folder.size() / 2);
    if (const std::string* near = NearestSearch(elsewhere->second, folder, bound).run()) {
      found.push_back(join(*near, base));
    }
  }
  if (!folders_.count(folder)) {
    if (const std::string* near =
            NearestSearch(folderNames_, folder, boundFor(folder.size())).run()) {
      inFolder(*near);
    }
  }
  const std::string* best = nullptr;
  size_t bestDistance = 0;
  for (const std::string& name : found) {
    size_t distance = boundedEditDistance(missing, name, missing.size() + name.size());
    if (best && distance >= bestDistance) continue;
    best = &name;
    bestDistance = distance;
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
