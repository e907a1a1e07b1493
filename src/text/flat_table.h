// A flat open-addressed table of values by key, for the tables a batch keeps of its files and
// records: two allocations for any number of entries, none per entry, and lookups that many
// threads may make at once while no one changes it. A key may hold views: what they name is the
// caller's, and must last as long as the table.
#ifndef VELMORA_TEXT_FLAT_TABLE_H_
#define VELMORA_TEXT_FLAT_TABLE_H_

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class FlatTable {
 public:
  struct Record {
    Key name;
    Value value;
  };

  static constexpr uint32_t kNone = static_cast<uint32_t>(-1);

  /// Makes room for `count` entries without growing.
  void reserve(size_t count) {
    records_.reserve(count);
    if (slots_.size() < slotsFor(count)) rehash(slotsFor(count));
  }

  /// The value recorded for `name`; null when there is none.
  const Value* find(const Key& name) const {
    uint32_t at = indexOf(name);
    return at == kNone ? nullptr : &records_[at].value;
  }
  Value* find(const Key& name) {
    uint32_t at = indexOf(name);
    return at == kNone ? nullptr : &records_[at].value;
  }

  /// The index among records() of the entry of `name`; kNone when there is none.
  uint32_t indexOf(const Key& name) const {
    if (slots_.empty()) return kNone;
    uint64_t slot = slots_[slotOf(name, hashOf(name))];
    return full(slot) ? indexIn(slot) : kNone;
  }

  /// Records `value` for `name`, in place of what it had (the name it had stays its key).
  void set(const Key& name, Value value) {
    std::pair<uint32_t, bool> at = emplace(name, value);
    if (!at.second) records_[at.first].value = std::move(value);
  }

  /// Records `value` for `name` unless it has a value already: the index of its entry, and
  /// whether it was added.
  std::pair<uint32_t, bool> emplace(const Key& name, Value value) {
    if (slots_.size() < 2 * (used_ + 1)) rehash(slotsFor(records_.size() + 1));
    uint64_t hash = hashOf(name);
    size_t slot = slotOf(name, hash);
    if (full(slots_[slot])) return {indexIn(slots_[slot]), false};
    records_.push_back(Record{name, std::move(value)});
    if (slots_[slot] == 0) ++used_;
    slots_[slot] = slotValue(hash, records_.size() - 1);
    return {static_cast<uint32_t>(records_.size() - 1), true};
  }

  /// Takes `name` out of the table (its entry stays among records(), found by no lookup).
  void erase(const Key& name) {
    if (slots_.empty()) return;
    size_t slot = slotOf(name, hashOf(name));
    if (full(slots_[slot])) slots_[slot] = kErased;
  }

  /// The value of the entry at `index` (as indexOf and emplace give it).
  Value& valueAt(uint32_t index) { return records_[index].value; }

  /// Every entry, in the order their names came first (erased ones too).
  const std::vector<Record>& records() const { return records_; }
  size_t size() const { return records_.size(); }

 private:
  // A slot: 0 when empty, kErased once its entry was erased, else the high half of its
  // name's hash and its entry's index plus one.
  static constexpr uint64_t kErased = 0xffffffffu;
  static constexpr uint64_t kHigh = 0xffffffff00000000u;

  static bool full(uint64_t slot) { return slot != 0 && slot != kErased; }
  static uint64_t hashOf(const Key& name) { return static_cast<uint64_t>(Hash()(name)); }
  static uint64_t slotValue(uint64_t hash, size_t index) {
    return (hash & kHigh) | static_cast<uint64_t>(index + 1);
  }
  static uint32_t indexIn(uint64_t slot) { return static_cast<uint32_t>(slot) - 1; }

  // Slots for `count` entries: a power of two, at most half of them used.
  static size_t slotsFor(size_t count) {
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    return slots;
  }

  // The slot that holds `name` (whose hash is `hash`), or the empty one where it would go
  // (linear probing past erased ones). An entry is looked at only when the high half of its
  // hash is the same.
  size_t slotOf(const Key& name, uint64_t hash) const {
    size_t mask = slots_.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    uint64_t high = hash & kHigh;
    while (slots_[slot] != 0 && (!full(slots_[slot]) || (slots_[slot] & kHigh) != high ||
                                 !(records_[indexIn(slots_[slot])].name == name))) {
      slot = (slot + 1) & mask;
    }
    return slot;
  }

  // Places every entry that a lookup finds now in `slots` slots (erased ones are left out).
  void rehash(size_t slots) {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(slots, 0);
    used_ = 0;
    for (uint64_t slot : old) {
      if (!full(slot)) continue;
      const Key& name = records_[indexIn(slot)].name;
      uint64_t hash = hashOf(name);
      slots_[slotOf(name, hash)] = slotValue(hash, indexIn(slot));
      ++used_;
    }
  }

  std::vector<Record> records_;
  std::vector<uint64_t> slots_;
  size_t used_ = 0;  ///< slots that are not empty (erased ones among them)
};

#endif  // VELMORA_TEXT_FLAT_TABLE_H_
