#include "platform/pending_files.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace pending_files_detail {

// A path's storage; the one it replaced stays reachable from it, and is never freed.
struct PathBuffer {
  PathBuffer* older;
  char text[1];
};

// A node is never freed: a handler may be reading it. A free node is kept on the free list and
// taken again by the next registration, so the list is as long as the most files ever pending
// at once.
struct Node {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 live
  PendingKind kind = PendingKind::TempFile;
  char* path = nullptr;
  PathBuffer* buffer = nullptr;
  size_t capacity = 0;
  const char* start = nullptr;
  size_t length = 0;
  Node* next = nullptr;      ///< the next node of the whole list, which only grows
  Node* nextFree = nullptr;  ///< the next node of the free list
};

std::atomic<Node*> head{nullptr};
const int kFree = 0, kFilling = 1, kLive = 2;

// Changes under way, and whether a handler has stopped them. Both are looked at in one total
// order: either a change that begins sees the stop, or the handler sees the change.
std::atomic<int> underway{0};
std::atomic<bool> stopped{false};

Node* first() { return head.load(std::memory_order_acquire); }
Node* next(const Node* node) { return node->next; }
bool live(const Node* node, PendingKind kind) {
  return node->state.load(std::memory_order_acquire) == kLive && node->kind == kind;
}
PendingFile view(const Node* node) { return PendingFile{node->path, node->start, node->length}; }
void stopChanges() { stopped.store(true); }
bool changesUnderway() { return underway.load() != 0; }

}  // namespace pending_files_detail

using pending_files_detail::Node;
using pending_files_detail::PathBuffer;

namespace {

// Threads add and remove entries under this lock; only a signal handler walks the list
// without it.
std::mutex changing;
Node* freeNodes = nullptr;

// A free node, or a new one at the head of the list. Called with `changing` held.
Node* claimNode() {
  Node* node = freeNodes;
  if (node) {
    freeNodes = node->nextFree;
  } else {
    node = new Node;
    node->next = pending_files_detail::head.load(std::memory_order_relaxed);
    pending_files_detail::head.store(node, std::memory_order_release);
  }
  node->state.store(pending_files_detail::kFilling, std::memory_order_release);
  return node;
}

}  // namespace

bool beginPendingChange() {
  pending_files_detail::underway.fetch_add(1);
  if (!pending_files_detail::stopped.load()) return true;
  pending_files_detail::underway.fetch_sub(1);
  return false;
}

void endPendingChange() { pending_files_detail::underway.fetch_sub(1); }

PendingEntry registerPendingFile(PendingKind kind, const char* path, const char* start,
                                 size_t length) {
  std::lock_guard<std::mutex> hold(changing);
  Node* node = claimNode();
  size_t size = strlen(path) + 1;
  if (size > node->capacity) {
    // The old text is left to any handler that may still read it.
    void* memory = ::operator new(sizeof(PathBuffer) + size);
    PathBuffer* buffer = static_cast<PathBuffer*>(memory);
    buffer->older = node->buffer;
    node->buffer = buffer;
    node->path = buffer->text;
    node->capacity = size;
  }
  memcpy(node->path, path, size);
  node->kind = kind;
  node->start = start;
  node->length = length;
  node->state.store(pending_files_detail::kLive, std::memory_order_release);
  return node;
}

void forgetPendingFile(PendingEntry entry) {
  if (!entry) return;
  std::lock_guard<std::mutex> hold(changing);
  entry->state.store(pending_files_detail::kFree, std::memory_order_release);
  entry->nextFree = freeNodes;
  freeNodes = entry;
}

bool isPendingFile(PendingKind kind, const char* path) {
  std::lock_guard<std::mutex> hold(changing);
  for (Node* node = pending_files_detail::first(); node; node = node->next) {
    if (pending_files_detail::live(node, kind) && strcmp(node->path, path) == 0) return true;
  }
  return false;
}
