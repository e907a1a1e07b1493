/*
 * Plays a file system from one sorted map of path keys to entries, with a clock that tick moves
 * and a mutex that guards the shared state. A path goes through keyOf before it is looked up;
 * folders are either entries of their own or implied by the keys below them. A file is replaced by
 * way of createTempFileBeside, the write handle and putInPlace, or given up through
 * removeTempFile. Index numbers serve as file identities and are used again once freed. Fields
 * such as putFailure and writeLimit let a test make a chosen step fail.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/folders.h"
#include "platform/temp_names.h"

namespace {

const char kNoSuchFile[] = "No such file or directory";

// The path as the map keeps it: the OS's form, without "./" in front or a separator behind.
std::string keyOf(const std::string& path) {
  // Lookups compare keys as plain text, so the spellings of one path must meet here: "/site/",
  // "./site" and "site" give "site", while "/" and "." give the empty key, which is the root.
  std::string key = nativePath(path);
  // The root is "/", as realPath names it: an absolute path names what a relative one does.
  while (!key.empty() && key[0] == '/') key.erase(0, 1);
  while (key.compare(0, 2, "./") == 0) key.erase(0, 2);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key == "." ? "" : key;
}

// Reads a copy of a file's bytes.
class MemoryReadHandle : public ReadHandle {
 public:
  explicit MemoryReadHandle(std::string bytes) : bytes_(std::move(bytes)) {}
  // The end of the bytes is a success with a count of 0: ten bytes read four at a time come as 4,
  // 4, 2 and 0.
  bool read(char* data, size_t size, size_t* got, std::string*) override {
    *got = std::min(size, bytes_.size() - at_);
    memcpy(data, bytes_.data() + at_, *got);
    at_ += *got;
    return true;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// Returns false so that a caller can fail in one statement; err may be null when the reason is not
// wanted.
bool fail(const std::string& reason, std::string* err) {
  if (err) *err = reason;
  return false;
}

// The fault a test asks for with `throwingName`, for a read of the file at `native`.
void throwIfNamed(const std::string& throwingName, const std::string& native) {
  // The empty name must be ruled out first, because find would meet it in every path.
  if (!throwingName.empty() && native.find(throwingName) != std::string::npos) {
    throw std::runtime_error("reading " + native + " threw");
  }
}

}  // namespace

// Writes into the file it was opened on, as long as that file is there.
class MemoryFileSystem::Handle : public WriteHandle {
 public:
  // Keeps the path and not a pointer to the entry: each call looks the file up again under the
  // lock, so a file removed meanwhile gives an error and not a dangling pointer.
  Handle(MemoryFileSystem* fileSystem, std::string path)
      : fs_(fileSystem), path_(std::move(path)) {}

  bool write(const char* data, size_t size, std::string* err) override {
    std::lock_guard<std::mutex> hold(fs_->lock_);
    auto found = fs_->files_.find(path_);
    if (found == fs_->files_.end()) return fail(kNoSuchFile, err);
    std::string& bytes = found->second.bytes;
    // Without a limitedName the limit holds for every file, otherwise for those whose path
    // contains it.
    bool limited = fs_->limitedName.empty() || path_.find(fs_->limitedName) != std::string::npos;
    // The limit counts the file's whole size, and what still fits is kept before the failure: with
    // a limit of 10 and 8 bytes there, a write of 5 adds 2 and fails. A file already at or past
    // the limit gets nothing, since the unsigned subtraction could wrap around.
    if (limited && fs_->writeLimit < bytes.size() + size) {
      bytes.append(data, fs_->writeLimit > bytes.size() ? fs_->writeLimit - bytes.size() : 0);
      return fail("No space left on device", err);
    }
    bytes.append(data, size);
    found->second.modifiedNanos = fs_->clock_;
    return true;
  }

  bool setPermissions(uint32_t permissions, std::string* err) override {
    std::lock_guard<std::mutex> hold(fs_->lock_);
    if (!fs_->permissionFailure.empty()) return fail(fs_->permissionFailure, err);
    auto found = fs_->files_.find(path_);
    if (found == fs_->files_.end()) return fail(kNoSuchFile, err);
    found->second.permissions = permissions;
    return true;
  }

  bool status(FileStatus* status, std::string* err) override {
    std::lock_guard<std::mutex> hold(fs_->lock_);
    auto found = fs_->files_.find(path_);
    if (found == fs_->files_.end()) return fail(kNoSuchFile, err);
    *status = fs_->statusOf(found->second);
    return true;
  }

  bool setModifiedTime(int64_t nanos, std::string* err) override {
    std::lock_guard<std::mutex> hold(fs_->lock_);
    if (!fs_->timeFailure.empty()) return fail(fs_->timeFailure, err);
    auto found = fs_->files_.find(path_);
    if (found == fs_->files_.end()) return fail(kNoSuchFile, err);
    found->second.modifiedNanos = nanos;
    return true;
  }

 private:
  MemoryFileSystem* fs_;
  std::string path_;
};

// The first factor is widened so that the product, 1.7e18, is worked out in 64 bits; it would
// overflow a 32-bit int.
MemoryFileSystem::MemoryFileSystem() : clock_(int64_t{1700000000} * 1000000000) {}

// The index freed last goes out first, so a new file can carry the identity of one that is gone,
// as happens with inodes. The caller must hold the lock.
uint64_t MemoryFileSystem::newIndex() {
  if (freed_.empty()) return nextIndex_++;
  uint64_t index = freed_.back();
  freed_.pop_back();
  return index;
}

void MemoryFileSystem::addFile(const std::string& path, const std::string& bytes, FileKind kind) {
  std::lock_guard<std::mutex> hold(lock_);
  Entry& entry = files_[keyOf(path)];
  entry.bytes = bytes;
  entry.kind = kind;
  entry.modifiedNanos = clock_;
  // Index 0 marks an entry not numbered yet. A file written over keeps its index and its
  // permissions, as one rewritten in place does.
  if (entry.index == 0) entry.index = newIndex();
}

void MemoryFileSystem::addFolder(const std::string& path) {
  addFile(path, "", FileKind::Directory);
}

// Takes no lock itself, because find and addFolder each take it and the mutex cannot be locked
// twice by one thread. Levels made before a failure stay.
bool MemoryFileSystem::makeFolders(const std::string& path, std::string* failedPath,
                                   std::string* reason) {
  for (const std::string& level : folderLevels(path, false)) {
    const Entry* entry = find(level);
    // Only kept entries are found, so a folder so far implied by its files gets an entry of its
    // own, and with it outlives the last file below it.
    if (!entry) {
      addFolder(level);
    } else if (entry->kind != FileKind::Directory) {
      *failedPath = level;
      *reason = "a file is in the way";
      return false;
    }
  }
  return true;
}

// The pointer outlives the lock. Map entries do not move when others come or go, so it holds until
// this entry is erased.
const MemoryFileSystem::Entry* MemoryFileSystem::find(const std::string& path) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = files_.find(keyOf(path));
  return found == files_.end() ? nullptr : &found->second;
}

// Hands out a copy, so a caller can walk it without the lock while the files change.
std::map<std::string, MemoryFileSystem::Entry> MemoryFileSystem::files() const {
  std::lock_guard<std::mutex> hold(lock_);
  return files_;
}

// Time stands still between calls: two writes without a tick between them leave equal modification
// times.
void MemoryFileSystem::tick(int64_t steps) {
  std::lock_guard<std::mutex> hold(lock_);
  clock_ += steps;
}

// Tells how often stat was asked about the key, the times it found nothing included.
int MemoryFileSystem::stats(const std::string& path) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = stats_.find(keyOf(path));
  return found == stats_.end() ? 0 : found->second;
}

int MemoryFileSystem::maps(const std::string& path) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = maps_.find(keyOf(path));
  return found == maps_.end() ? 0 : found->second;
}

// One opened handle counts as one read, however many pieces it is read in. Failed opens count too,
// but a mapping counts only when it succeeds.
int MemoryFileSystem::reads(const std::string& path) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = reads_.find(keyOf(path));
  return found == reads_.end() ? 0 : found->second;
}

FileStatus MemoryFileSystem::statusOf(const Entry& entry) const {
  FileStatus status;
  status.size = static_cast<int64_t>(entry.bytes.size());
  status.modifiedNanos = entry.modifiedNanos;
  status.kind = entry.kind;
  status.permissions = entry.permissions;
  // The same device number as in the identity createTempFileBeside gives, so the two can be
  // compared.
  status.identity.device = 1;
  status.identity.index = entry.index;
  return status;
}

// Finds a kept entry or makes up one for an implied folder. The caller must hold the lock, as the
// made-up entry is stored.
const MemoryFileSystem::Entry* MemoryFileSystem::entryAt(const std::string& key) {
  auto found = files_.find(key);
  if (found != files_.end()) return &found->second;
  // A folder that holds something, or the root.
  auto below = files_.lower_bound(key.empty() ? key : key + "/");
  // The first key not below "site/" tells whether "site" holds something: "site/index.html" begins
  // with it, and a neighbour such as "site.menu" does not. The root is there even when the map is
  // empty.
  bool holds = key.empty() ||
               (below != files_.end() && below->first.compare(0, key.size() + 1, key + "/") == 0);
  if (!holds) return nullptr;
  Entry& folder = impliedFolders_[key];
  // Filled in on the first look only, so that later looks give the same identity and time.
  if (folder.index == 0) {
    folder.kind = FileKind::Directory;
    folder.permissions = 0755;
    folder.modifiedNanos = clock_;
    folder.index = newIndex();
  }
  return &folder;
}

bool MemoryFileSystem::stat(const std::string& path, FileStatus* status, std::string* err) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string native = keyOf(path);
  ++stats_[native];
  // An empty path names nothing, although its key is the root's; "." does reach the root.
  const Entry* entry = path.empty() ? nullptr : entryAt(native);
  if (!entry) return fail(kNoSuchFile, err);
  *status = statusOf(*entry);
  return true;
}

void MemoryFileSystem::setTime(const std::string& path, int64_t nanos) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = files_.find(keyOf(path));
  if (found != files_.end()) found->second.modifiedNanos = nanos;
}

void MemoryFileSystem::remove(const std::string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string key = keyOf(path);
  auto found = files_.find(key);
  if (found != files_.end()) {
    freeIndex(found->second.index);
    files_.erase(found);
  }
  // Keys that share the prefix lie next to each other in the sorted map, so the walk can end at
  // the first one without it. The index is freed before erase destroys the entry.
  for (auto at = files_.lower_bound(key + "/");
       at != files_.end() && at->first.compare(0, key.size() + 1, key + "/") == 0;) {
    freeIndex(at->second.index);
    at = files_.erase(at);
  }
  // An implied folder that comes back later gets a fresh index and time.
  impliedFolders_.erase(key);
}

std::unique_ptr<ReadHandle> MemoryFileSystem::openForReading(const std::string& path,
                                                             std::string* err) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string native = keyOf(path);
  // Throws before the read is counted; the guard releases the lock on the way out.
  throwIfNamed(throwingName, native);
  ++reads_[native];
  auto found = files_.find(native);
  if (found == files_.end()) {
    fail(kNoSuchFile, err);
    return nullptr;
  }
  if (found->second.kind == FileKind::Directory) {
    fail("Is a directory", err);
    return nullptr;
  }
  // The handle takes a copy of the bytes, so a later write or removal does not change what an open
  // reader gets.
  return std::unique_ptr<ReadHandle>(new MemoryReadHandle(found->second.bytes));
}

ListOutcome MemoryFileSystem::listFolder(const std::string& path, std::vector<FolderEntry>* entries,
                                         std::string* reason) {
  std::lock_guard<std::mutex> hold(lock_);
  entries->clear();
  std::string key = keyOf(path);
  const Entry* folder = entryAt(key);
  if (!folder || folder->kind != FileKind::Directory) {
    *reason = kNoSuchFile;
    return ListOutcome::Missing;
  }
  std::string prefix = key.empty() ? "" : key + "/";
  // A folder's key and its files' keys need not be neighbours: "site.menu" sorts between "site"
  // and "site/index.html".
  std::set<std::string> listed;
  for (auto at = files_.lower_bound(prefix);
       at != files_.end() && at->first.compare(0, prefix.size(), prefix) == 0; ++at) {
    // Cuts a key down to the name at this level: below "site/", the key "site/img/a.png" leaves
    // "img/a.png" and so the folder "img". The next file in "img" gives that name again, and the
    // set drops it.
    std::string rest = at->first.substr(prefix.size());
    std::string::size_type slash = rest.find('/');
    std::string name = rest.substr(0, slash);
    if (name.empty() || isOwnTemporaryName(name) || !listed.insert(name).second) continue;
    FolderEntry entry;
    entry.name = name;
    entry.kind = slash == std::string::npos ? at->second.kind : FileKind::Directory;
    entries->push_back(entry);
  }
  return ListOutcome::Listed;
}

bool MemoryFileSystem::realPath(const std::string& path, std::string* resolved) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string key = keyOf(path);
  // Gives the key as a rooted path, so "./site/" becomes "/site"; keyOf takes the slash off again
  // when the result is passed back in.
  if (path.empty() || !entryAt(key)) return false;
  *resolved = "/" + key;
  return true;
}

ReadOutcome MemoryFileSystem::readWholeFile(const std::string& path, bool, size_t,
                                            std::unique_ptr<char[]>* buffer, size_t* size,
                                            std::string* err) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string native = keyOf(path);
  throwIfNamed(throwingName, native);
  ++reads_[native];
  auto found = files_.find(native);
  if (found == files_.end()) {
    fail(kNoSuchFile, err);
    return ReadOutcome::CannotOpen;
  }
  Entry& entry = found->second;
  if (entry.kind == FileKind::Directory) {
    fail("Is a directory", err);
    return ReadOutcome::CannotOpen;
  }
  // The extra byte holds a closing zero that the reported size leaves out, and gives even an empty
  // file a buffer.
  buffer->reset(new char[entry.bytes.size() + 1]);
  memcpy(buffer->get(), entry.bytes.data(), entry.bytes.size());
  (*buffer)[entry.bytes.size()] = '\0';
  *size = entry.bytes.size();
  if (entry.kind == FileKind::Other) entry.bytes.clear();  // a pipe gives its bytes once
  return ReadOutcome::Read;
}

const char* MemoryFileSystem::mapFile(const std::string& path, size_t size) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string native = keyOf(path);
  throwIfNamed(throwingName, native);
  auto found = files_.find(native);
  // The size must be the file's present one, so a file that grew or shrank since the caller
  // measured it is not mapped.
  if (found == files_.end() || found->second.kind != FileKind::Regular ||
      found->second.bytes.size() != size) {
    return nullptr;
  }
  ++reads_[native];
  ++maps_[native];
  // The mapping is a copy that later writes do not reach. The caller owns it until unmapFile
  // deletes it.
  char* copy = new char[size + 1];
  memcpy(copy, found->second.bytes.data(), size);
  copy[size] = '\0';
  return copy;
}

void MemoryFileSystem::unmapFile(const char* data, size_t) { delete[] data; }

WriteTarget MemoryFileSystem::examineWriteTarget(const std::string& path) {
  WriteTarget target;
  target.path = keyOf(path);
  std::lock_guard<std::mutex> hold(lock_);
  auto found = files_.find(target.path);
  if (found != files_.end()) {
    target.exists = true;
    target.status = statusOf(found->second);
  }
  return target;
}

std::unique_ptr<WriteHandle> MemoryFileSystem::openForWriting(const std::string& path,
                                                              std::string* err) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string native = keyOf(path);
  auto found = files_.find(native);
  if (found == files_.end()) {
    fail(kNoSuchFile, err);
    return nullptr;
  }
  if (found->second.kind == FileKind::Directory) {
    fail("Is a directory", err);
    return nullptr;
  }
  // The file's bytes stay: what is written through the handle goes behind them.
  return std::unique_ptr<WriteHandle>(new Handle(this, native));
}

bool MemoryFileSystem::createTempFileBeside(const std::string& path, TempFile* temp,
                                            std::string* err) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!createFailure.empty()) return fail(createFailure, err);
  std::string native = keyOf(path);
  // The temporary file goes into the target's own folder: "site/page.html" splits into "site/" and
  // "page.html". A name in use is passed over for the next slot.
  std::string::size_type slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "" : native.substr(0, slash + 1);
  std::string base = native.substr(folder.size());
  for (int slot = 0; slot < 100; ++slot) {
    std::string candidate = folder + slotTempName(base, slot, 255);
    if (files_.count(candidate)) continue;
    Entry& entry = files_[candidate];
    entry.modifiedNanos = clock_;
    entry.permissions = 0644;
    entry.index = newIndex();
    temp->path = candidate;
    temp->madeNanos = clock_;
    temp->identity = FileIdentity{1, entry.index};
    temp->handle.reset(new Handle(this, candidate));
    return true;
  }
  return fail("File exists", err);
}

bool MemoryFileSystem::putInPlace(TempFile* temp, const std::string& target, std::string* err) {
  std::lock_guard<std::mutex> hold(lock_);
  // The handle is closed whatever follows. On a failure the temporary file stays, and removing it
  // is left to the caller.
  temp->handle.reset();
  if (!putFailure.empty()) return fail(putFailure, err);
  auto found = files_.find(temp->path);
  if (found == files_.end()) return fail(kNoSuchFile, err);
  std::string native = keyOf(target);
  auto old = files_.find(native);
  if (old != files_.end() && old->second.kind == FileKind::Directory) {
    return fail("Is a directory", err);
  }
  // Copied out before the erase destroys it. The target takes over the temporary file's index,
  // time and permissions along with its bytes, as a rename does: index 9 put over index 4 leaves
  // the target with 9.
  Entry moved = found->second;
  files_.erase(found);
  // The file replaced is gone: its identity is free.
  if (old != files_.end()) freeIndex(old->second.index);
  files_[native] = moved;
  return true;
}

bool MemoryFileSystem::removeTempFile(TempFile* temp, std::string* err) {
  std::lock_guard<std::mutex> hold(lock_);
  temp->handle.reset();
  auto found = files_.find(temp->path);
  // Also the outcome after a successful putInPlace, which has moved the file away from this path.
  if (found == files_.end()) return fail(kNoSuchFile, err);
  freeIndex(found->second.index);
  files_.erase(found);
  return true;
}

bool MemoryFileSystem::removeFile(const std::string& path, std::string* err) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = files_.find(keyOf(path));
  if (found == files_.end()) return fail(kNoSuchFile, err);
  if (found->second.kind == FileKind::Directory) return fail("Is a directory", err);
  freeIndex(found->second.index);
  files_.erase(found);
  return true;
}

bool MemoryFileSystem::removeFolder(const std::string& path, std::string* err) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string key = keyOf(path);
  const Entry* folder = entryAt(key);
  if (!folder) return fail(kNoSuchFile, err);
  if (folder->kind != FileKind::Directory) return fail("Not a directory", err);
  // An implied folder other than the root exists only through the keys below it, so it is refused
  // here; a folder with an entry of its own can be empty and go.
  auto below = files_.lower_bound(key + "/");
  if (below != files_.end() && below->first.compare(0, key.size() + 1, key + "/") == 0) {
    return fail("Directory not empty", err);
  }
  files_.erase(key);
  impliedFolders_.erase(key);
  return true;
}

bool MemoryFileSystem::appendToFile(const std::string& path, const std::string& header,
                                    const std::string& text, std::string* err) {
  std::string native = keyOf(path);
  bool made = false;
  {
    // The lock must end with this block, because Handle::write takes the same mutex and would
    // otherwise wait for itself.
    std::lock_guard<std::mutex> hold(lock_);
    auto found = files_.find(native);
    if (found != files_.end() && found->second.kind == FileKind::Directory) {
      return fail("Is a directory", err);
    }
    if (found == files_.end()) {
      Entry& entry = files_[native];
      entry.modifiedNanos = clock_;
      entry.index = newIndex();
      made = true;
    }
  }
  // The header goes only into a file made by this call; one that was there but empty gets the text
  // alone.
  std::string all = made ? header + text : text;
  return Handle(this, native).write(all.data(), all.size(), err);
}

// Reads the clock that stamps the files, so a file written since the last tick has exactly this
// time.
int64_t MemoryFileSystem::now() {
  std::lock_guard<std::mutex> hold(lock_);
  return clock_;
}
