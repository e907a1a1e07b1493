#include "platform/pending_files.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace pending_files_detail {

// A path's storage; the one it replaced stays reachable from it, and is never freed.
struct PathBuffer {
  PathBuffer* older;
  char text[1];
};

// A node is never freed: a handler may be reading it. A free node is taken again by the next
// registration, so the list is as long as the most files ever pending at once.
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

std::atomic<Node*> head{nullptr};
const int kFree = 0, kFilling = 1, kLive = 2;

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

// Threads add and remove entries under this lock, and find them through `byKey`; only a signal
// handler walks the list without it.
std::mutex changing;
std::map<std::pair<int, std::string>, Node*> byKey;
std::map<const char*, Node*> byMapping;

// A free node, or a new one at the head of the list. Called with `changing` held.
Node* claimNode() {
  for (Node* node = pending_files_detail::first(); node; node = node->next) {
    if (node->state.load(std::memory_order_relaxed) == pending_files_detail::kFree) {
      node->state.store(pending_files_detail::kFilling, std::memory_order_relaxed);
      return node;
    }
  }
  Node* node = new Node;
  node->state.store(pending_files_detail::kFilling, std::memory_order_relaxed);
  node->next = pending_files_detail::head.load(std::memory_order_relaxed);
  pending_files_detail::head.store(node, std::memory_order_release);
  return node;
}

void release(Node* node) {
  node->state.store(pending_files_detail::kFree, std::memory_order_release);
}

}  // namespace

void registerPendingFile(PendingKind kind, const char* path, const char* start, size_t length) {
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
  if (kind == PendingKind::Mapping) {
    byMapping[start] = node;
  } else {
    byKey[{static_cast<int>(kind), path}] = node;
  }
}

void forgetPendingFile(PendingKind kind, const char* path) {
  std::lock_guard<std::mutex> hold(changing);
  auto found = byKey.find({static_cast<int>(kind), path});
  if (found == byKey.end()) return;
  release(found->second);
  byKey.erase(found);
}

bool isPendingFile(PendingKind kind, const char* path) {
  std::lock_guard<std::mutex> hold(changing);
  return byKey.count({static_cast<int>(kind), path}) != 0;
}

void forgetPendingMapping(const char* start) {
  std::lock_guard<std::mutex> hold(changing);
  auto found = byMapping.find(start);
  if (found == byMapping.end()) return;
  release(found->second);
  byMapping.erase(found);
}
