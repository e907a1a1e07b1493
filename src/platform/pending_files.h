// The files a signal handler must know about: temporary files not yet in place, the hidden
// folders that hold them, and mapped files. Kept in a list that threads change under a lock,
// and that a handler can walk at any moment without one.
#ifndef VELMORA_PLATFORM_PENDING_FILES_H_
#define VELMORA_PLATFORM_PENDING_FILES_H_

#include <cstddef>

enum class PendingKind { TempFile, TempFolder, Mapping };

/// One entry as a handler sees it.
struct PendingFile {
  const char* path;
  const char* start;  ///< a mapping's first byte
  size_t length;      ///< a mapping's length
};

/// Records `path` (copied), and for a mapping its memory.
void registerPendingFile(PendingKind kind, const char* path, const char* start = nullptr,
                         size_t length = 0);

/// Forgets the entry of `kind` for `path`; does nothing when there is none.
void forgetPendingFile(PendingKind kind, const char* path);

/// True when this process has registered `path` as `kind` and not forgotten it.
bool isPendingFile(PendingKind kind, const char* path);

/// Forgets the mapping that begins at `start`.
void forgetPendingMapping(const char* start);

/// Calls `visit` for every live entry of `kind`; safe in a signal handler.
template <typename Visit>
void forEachPendingFile(PendingKind kind, Visit visit);

// --- implementation of the walk, which must be visible to the handlers that use it.

namespace pending_files_detail {
struct Node;
Node* first();
Node* next(const Node* node);
bool live(const Node* node, PendingKind kind);
PendingFile view(const Node* node);
}  // namespace pending_files_detail

template <typename Visit>
void forEachPendingFile(PendingKind kind, Visit visit) {
  using namespace pending_files_detail;
  for (const Node* node = first(); node; node = next(node)) {
    if (live(node, kind)) visit(view(node));
  }
}

#endif  // VELMORA_PLATFORM_PENDING_FILES_H_
