#include "batch/digest_table.h"

#include <functional>

namespace {

// Slots for `count` records: a power of two, at most half of them full.
size_t slotsFor(size_t count) {
  size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  return slots;
}

}  // namespace

void DigestTable::reserve(size_t count) {
  records_.reserve(count);
  if (slots_.size() < slotsFor(count)) rehash(slotsFor(count));
}

// The slot that holds `name`, or the empty one where it would go (linear probing).
size_t DigestTable::slotOf(std::string_view name) const {
  size_t mask = slots_.size() - 1;
  size_t slot = std::hash<std::string_view>()(name) & mask;
  while (slots_[slot] != 0 && records_[slots_[slot] - 1].name != name) slot = (slot + 1) & mask;
  return slot;
}

void DigestTable::rehash(size_t slots) {
  slots_.assign(slots, 0);
  for (size_t i = 0; i < records_.size(); ++i) {
    slots_[slotOf(records_[i].name)] = static_cast<uint32_t>(i + 1);
  }
}

const uint64_t* DigestTable::find(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  uint32_t at = slots_[slotOf(name)];
  return at == 0 ? nullptr : &records_[at - 1].digest;
}

bool DigestTable::set(std::string_view name, uint64_t digest) {
  if (slots_.size() < 2 * (records_.size() + 1)) rehash(slotsFor(records_.size() + 1));
  size_t slot = slotOf(name);
  if (slots_[slot] != 0) {
    uint64_t& recorded = records_[slots_[slot] - 1].digest;
    if (recorded == digest) return false;
    recorded = digest;
    return true;
  }
  records_.push_back(Record{name, digest});
  slots_[slot] = static_cast<uint32_t>(records_.size());
  return true;
}
