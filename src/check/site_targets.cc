/*
 * Answers what the site holds at a path and gives each path a number that stays the same for the
 * run. The constructor numbers the run's files, then the folders above them; these tables do not
 * change afterwards, so they are read without the lock. Other paths are numbered from madeCount_
 * on, as look meets them, and their answers lie in others_ at the number less madeCount_.
 * TargetQueries puts a cache of its own before look, so a repeated question takes no lock.
 */
#include "check/site_targets.h"

namespace {

// answer returns a reference, so the replies shared by all of the run's files and folders need
// storage that outlasts the call.
const SiteAnswer kMadeFile{SiteEntries::Kind::File, 0, 0};
const SiteAnswer kMadeFolder{SiteEntries::Kind::Folder, 0, 0};

}  // namespace

bool holdsIds(std::string_view path) {
  std::string::size_type dot = path.rfind('.');
  // Six characters, dot included, is the length of ".xhtml", the longest extension accepted. At
  // most five are then copied, which leaves a zero at the end of the array.
  if (dot == std::string::npos || path.size() - dot > 6) return false;
  char extension[6] = {};
  for (size_t i = dot + 1; i < path.size(); ++i) {
    char c = path[i];
    extension[i - dot - 1] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  std::string_view name(extension);
  return name == "html" || name == "htm" || name == "xhtml" || name == "svg";
}

SiteTargets::SiteTargets(FileSystem& fileSystem, std::string folder,
                         const std::vector<std::string>& made)
    : fileSystem_(fileSystem), folder_(std::move(folder)), madePaths_(made.begin(), made.end()) {
  // A file named twice keeps its first number.
  madeNumbers_.reserve(made.size() + made.size() / 8 + 8);
  madeFiles_ = made.size();
  for (size_t f = 0; f < madeFiles_; ++f) {
    madeNumbers_.emplace(madePaths_[f], static_cast<uint32_t>(f));
  }
  // For the single file "a/b/c.html", numbered 0, this adds "a" as 1 and "a/b" as 2, and
  // madeCount_ becomes 3. Appending to a deque leaves its strings in place, so `file` and the
  // views used as keys stay valid.
  for (size_t f = 0; f < madeFiles_; ++f) {
    const std::string& file = madePaths_[f];
    for (size_t slash = file.find('/'); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
      std::string_view folderPath(file.data(), slash);
      if (madeNumbers_.count(folderPath)) continue;
      madePaths_.emplace_back(folderPath);
      madeNumbers_.emplace(madePaths_.back(), static_cast<uint32_t>(madePaths_.size() - 1));
    }
  }
  madeCount_ = madePaths_.size();
}

std::string SiteTargets::fileOf(std::string_view path) const {
  // The names hold no separator of either system (resolution refuses those), so the path
  // names the same entry on both.
  std::string full = folder_.empty() ? std::string() : folder_ + "\\";
  for (char c : path) full.push_back(c == '/' ? '\\' : c);
  return full;
}

SiteAnswer SiteTargets::lookUp(std::string_view path) const {
  SiteAnswer answer;
  FileStatus status;
  // A failed stat gives the default answer, kind None, as does an entry that is neither a regular
  // file nor a folder.
  if (!fileSystem_.stat(fileOf(path), &status, nullptr)) return answer;
  if (status.kind == FileKind::Regular) {
    answer.kind = SiteEntries::Kind::File;
    // For other files size and date stay 0, so lookUpAgain does not report a change of their
    // content.
    if (holdsIds(path)) {
      answer.size = status.size;
      answer.modifiedNanos = status.modifiedNanos;
    }
  } else if (status.kind == FileKind::Directory) {
    answer.kind = SiteEntries::Kind::Folder;
  }
  return answer;
}

// Leaves `kind` untouched when the path is not found.
uint32_t SiteTargets::madeNumber(std::string_view path, SiteEntries::Kind* kind) const {
  auto made = madeNumbers_.find(path);
  if (made == madeNumbers_.end()) return kNoTarget;
  *kind = made->second < madeFiles_ ? SiteEntries::Kind::File : SiteEntries::Kind::Folder;
  return made->second;
}

uint32_t SiteTargets::look(const std::string& path, SiteEntries::Kind* kind) {
  uint32_t made = madeNumber(path, kind);
  if (made != kNoTarget) return made;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto known = otherNumbers_.find(path);
    if (known != otherNumbers_.end()) {
      *kind = others_[known->second - madeCount_].second.kind;
      return known->second;
    }
  }
  // Looked up outside the lock; a thread that asked meanwhile keeps its answer.
  SiteAnswer answer = lookUp(path);
  std::lock_guard<std::mutex> hold(lock_);
  // The number is taken from the size of others_ under the same lock that covers the append, so
  // numbers and positions stay in step: with madeCount_ 3 and two paths kept, the next gets 5 and
  // lies at others_[2]. If another thread added the path first, emplace changes nothing and the
  // answer found here is dropped.
  auto added = otherNumbers_.emplace(path, static_cast<uint32_t>(madeCount_ + others_.size()));
  if (added.second) others_.emplace_back(path, answer);
  *kind = others_[added.first->second - madeCount_].second.kind;
  return added.first->second;
}

// Unlike look, this neither asks the file system nor gives out a number.
uint32_t SiteTargets::find(const std::string& path) const {
  SiteEntries::Kind kind;
  uint32_t made = madeNumber(path, &kind);
  if (made != kNoTarget) return made;
  std::lock_guard<std::mutex> hold(lock_);
  auto known = otherNumbers_.find(path);
  return known == otherNumbers_.end() ? kNoTarget : known->second;
}

// `number` must be below size(); kNoTarget is not accepted. others_ is read without the lock here.
const std::string& SiteTargets::path(uint32_t number) const {
  return number < madeCount_ ? madePaths_[number] : others_[number - madeCount_].first;
}

const SiteAnswer& SiteTargets::answer(uint32_t number) const {
  if (number < madeFiles_) return kMadeFile;
  if (number < madeCount_) return kMadeFolder;
  return others_[number - madeCount_].second;
}

// The numbers stay as they were and come back in ascending order. Answers cached in a
// TargetQueries are not updated.
std::vector<uint32_t> SiteTargets::lookUpAgain() {
  std::vector<uint32_t> changed;
  for (size_t k = 0; k < others_.size(); ++k) {
    SiteAnswer now = lookUp(others_[k].first);
    SiteAnswer& then = others_[k].second;
    if (now.kind != then.kind || now.size != then.size || now.modifiedNanos != then.modifiedNanos) {
      then = now;
      changed.push_back(static_cast<uint32_t>(madeCount_ + k));
    }
  }
  return changed;
}

SiteEntries::Kind TargetQueries::kind(const std::string& path) const {
  Kind kind = Kind::None;
  uint32_t number = targets_.madeNumber(path, &kind);
  // The run's own paths are not cached, since madeNumber takes no lock anyway.
  if (number == kNoTarget) {
    auto found = known_.find(path);
    if (found == known_.end()) {
      number = targets_.look(path, &kind);
      known_.emplace(path, std::make_pair(number, kind));
    } else {
      number = found->second.first;
      kind = found->second.second;
    }
  }
  // Added for each question, cached or not, so a path asked twice appears twice in the list.
  if (asked) asked->push_back(number);
  return kind;
}

// Adds nothing to `asked`. A path missing from the cache still gets a number, through look.
uint32_t TargetQueries::numberOf(const std::string& path) const {
  Kind kind = Kind::None;
  uint32_t number = targets_.madeNumber(path, &kind);
  if (number != kNoTarget) return number;
  auto found = known_.find(path);
  return found != known_.end() ? found->second.first : targets_.look(path, &kind);
}
