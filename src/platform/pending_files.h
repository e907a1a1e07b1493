// The files a signal handler must know about: temporary files not yet in place, the hidden
// folders that hold them, and mapped files. Kept in a list that threads change under a lock,
// and that a handler can walk at any moment without one. Making a file and registering it (or
// placing it and forgetting it) is one change: a handler first stops new changes and waits for
// those under way, so that it never misses a file made but not yet registered, nor removes one
// already in place.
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

namespace pending_files_detail {
struct Node;
}

/// An entry as its owner holds it, to forget it by; null for none.
using PendingEntry = pending_files_detail::Node*;

/// Begins a change of files and of the list that a handler must see whole; false when a
/// handler has stopped all changes (the run is ending), and nothing may then be changed. Every
/// call that returned true is followed by endPendingChange. On POSIX the caller blocks the
/// terminating signals first: a handler on the changing thread itself would wait for ever.
bool beginPendingChange();
void endPendingChange();

/// For a handler: no change begins from now on; then waits, with `pause` between looks, until
/// none is under way (or `patience` looks have passed).
template <typename Pause>
void stopPendingChanges(Pause pause, int patience);

/// Records `path` (copied), and for a mapping its memory; in O(1). Call within a change.
PendingEntry registerPendingFile(PendingKind kind, const char* path, const char* start = nullptr,
                                 size_t length = 0);

/// Forgets `entry` in O(1); does nothing for null. Call within a change.
void forgetPendingFile(PendingEntry entry);

/// True when this process has registered `path` as `kind` and not forgotten it.
bool isPendingFile(PendingKind kind, const char* path);

/// Calls `visit` for every live entry of `kind`; safe in a signal handler.
template <typename Visit>
void forEachPendingFile(PendingKind kind, Visit visit);

// --- implementation of what handlers use, which must be visible to them.

namespace pending_files_detail {
Node* first();
Node* next(const Node* node);
bool live(const Node* node, PendingKind kind);
PendingFile view(const Node* node);
void stopChanges();
bool changesUnderway();
}  // namespace pending_files_detail

template <typename Pause>
void stopPendingChanges(Pause pause, int patience) {
  pending_files_detail::stopChanges();
  for (int look = 0; look < patience && pending_files_detail::changesUnderway(); ++look) pause();
}

template <typename Visit>
void forEachPendingFile(PendingKind kind, Visit visit) {
  using namespace pending_files_detail;
  for (const Node* node = first(); node; node = next(node)) {
    if (live(node, kind)) visit(view(node));
  }
}

#endif  // VELMORA_PLATFORM_PENDING_FILES_H_
