#include "platform/pending_files.h"

#include <atomic>
#include <cstring>

namespace pending_files_detail {

// A node is never freed: a handler may be reading it. A free node is taken again by the next
// registration, so the list is as long as the most files ever pending at once.
// A path's storage; the one it replaced stays reachable from it, and is never freed.
struct PathBuffer {
  PathBuffer* older;
  char text[1];
};

struct Node {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 live
  PendingKind kind = PendingKind::TempFile;
  char* path = nullptr;
  PathBuffer* buffer = nullptr;
  size_t capacity = 0;
  const char* start = nullptr;
  size_t length = 0;
  Node* next = nullptr;
};

namespace {
std::atomic<Node*> head{nullptr};
const int kFree = 0, kFilling = 1, kLive = 2;
}  // namespace

Node* first() { return head.load(std::memory_order_acquire); }
Node* next(const Node* node) { return node->next; }
bool live(const Node* node, PendingKind kind) {
  return node->state.load(std::memory_order_acquire) == kLive && node->kind == kind;
}
PendingFile view(const Node* node) { return PendingFile{node->path, node->start, node->length}; }

}  // namespace pending_files_detail

using pending_files_detail::Node;
using pending_files_detail::PathBuffer;

namespace {

Node* claimNode() {
  for (Node* node = pending_files_detail::first(); node; node = node->next) {
    int expected = pending_files_detail::kFree;
    if (node->state.compare_exchange_strong(expected, pending_files_detail::kFilling)) {
      return node;
    }
  }
  Node* node = new Node;
  node->state.store(pending_files_detail::kFilling);
  Node* old = pending_files_detail::head.load();
  do {
    node->next = old;
  } while (!pending_files_detail::head.compare_exchange_weak(old, node));
  return node;
}

}  // namespace

void registerPendingFile(PendingKind kind, const char* path, const char* start, size_t length) {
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
}

void forgetPendingFile(PendingKind kind, const char* path) {
  for (Node* node = pending_files_detail::first(); node; node = node->next) {
    if (pending_files_detail::live(node, kind) && strcmp(node->path, path) == 0) {
      node->state.store(pending_files_detail::kFree, std::memory_order_release);
      return;
    }
  }
}

void forgetPendingMapping(const char* start) {
  for (Node* node = pending_files_detail::first(); node; node = node->next) {
    if (pending_files_detail::live(node, PendingKind::Mapping) && node->start == start) {
      node->state.store(pending_files_detail::kFree, std::memory_order_release);
      return;
    }
  }
}
