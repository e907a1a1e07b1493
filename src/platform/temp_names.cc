#include "platform/temp_names.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
const char kSuffix[] = ".tmp";
}

unsigned long tempNameSeed(unsigned long pid) {
  static std::atomic<unsigned long> calls{0};
  auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<unsigned long>(now) ^ (pid << 16) ^ (++calls * 0x9e3779b9UL);
}

namespace {

// `base` cut so that `tail` fits after it within `limit` bytes, and `tail`.
std::string fitName(const std::string& leader, const std::string& base, const std::string& tail,
                    size_t limit) {
  size_t used = leader.size() + tail.size();
  size_t room = limit > used ? limit - used : 0;
  size_t keep = base.size() < room ? base.size() : room;
  // Never end inside a UTF-8 character: back off over its continuation bytes.
  while (keep > 0 && keep < base.size() &&
         (static_cast<unsigned char>(base[keep]) & 0xc0) == 0x80) {
    --keep;
  }
  return leader + base.substr(0, keep) + tail;
}

}  // namespace

std::string slotTempName(const std::string& base, int slot, size_t limit) {
  std::string tail = slot == 0 ? "~velmora.tmp" : "~velmora-" + std::to_string(slot) + ".tmp";
  return fitName(".", base, tail, limit);
}

std::string tempFileName(const std::string& base, long pid, unsigned long* seed, size_t limit) {
  // The step is taken in 64 bits also where unsigned long has 32 (Windows), so that the eight
  // digits come from bits that change.
  uint64_t next = static_cast<uint64_t>(*seed) * 6364136223846793005ULL + 1442695040888963407ULL;
  *seed = static_cast<unsigned long>(next);
  char tail[64];
  snprintf(tail, sizeof tail, "~%ld.%08lx%s", pid,
           static_cast<unsigned long>((next >> 20) & 0xffffffffU), kSuffix);
  return fitName("", base, tail, limit);
}

long tempFileOwner(const char* name) {
  const char* tilde = strrchr(name, '~');
  if (!tilde) return -1;
  long pid = 0;
  const char* p = tilde + 1;
  if (*p < '0' || *p > '9') return -1;
  int digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) pid = pid * 10 + (*p - '0');
  if (*p != '.') return -1;
  const char* hex = p + 1;
  for (p = hex; (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'); ++p) {
  }
  if (p - hex != 8 || strcmp(p, kSuffix) != 0) return -1;
  return pid;
}
