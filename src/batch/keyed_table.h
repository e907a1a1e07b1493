// A flat open-addressed table of values by name, for the records of a batch: two allocations for
// any number of records, none per record, and lookups that many threads may make at once while
// no one changes it. The names are views: their text is the caller's, and must last as long as
// the table.
#ifndef VELMORA_BATCH_KEYED_TABLE_H_
#define VELMORA_BATCH_KEYED_TABLE_H_

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

template <typename Value>
class KeyedTable {
 public:
  struct Record {
    std::string_view name;
    Value value;
  };

  /// Makes room for `count` records without growing.
  void reserve(size_t count) {
    records_.reserve(count);
    if (slots_.size() < slotsFor(count)) rehash(slotsFor(count));
  }

  /// The value recorded for `name`; null when there is none.
  const Value* find(std::string_view name) const {
    uint32_t at = indexOf(name);
    return at == kNone ? nullptr : &records_[at].value;
  }

  /// The index among records() of the record of `name`; uint32_t(-1) when there is none.
  uint32_t indexOf(std::string_view name) const {
    if (slots_.empty()) return kNone;
    uint64_t slot = slots_[slotOf(name, hashOf(name))];
    return slot == 0 ? kNone : indexIn(slot);
  }

  /// Records `value` for `name`, in place of what it had (the name it had stays its key).
  void set(std::string_view name, Value value) {
    if (slots_.size() < 2 * (records_.size() + 1)) rehash(slotsFor(records_.size() + 1));
    uint64_t hash = hashOf(name);
    size_t slot = slotOf(name, hash);
    if (slots_[slot] != 0) {
      records_[indexIn(slots_[slot])].value = std::move(value);
      return;
    }
    records_.push_back(Record{name, std::move(value)});
    slots_[slot] = slotValue(hash, records_.size() - 1);
  }

  /// Every record, in the order their names came first.
  const std::vector<Record>& records() const { return records_; }
  size_t size() const { return records_.size(); }

 private:
  // Slots for `count` records: a power of two, at most half of them full.
  static size_t slotsFor(size_t count) {
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    return slots;
  }

  static constexpr uint32_t kNone = static_cast<uint32_t>(-1);

  static uint64_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }

  // A full slot: the high half of its name's hash, and its record's index plus one.
  static uint64_t slotValue(uint64_t hash, size_t index) {
    return (hash & 0xffffffff00000000u) | static_cast<uint64_t>(index + 1);
  }
  static uint32_t indexIn(uint64_t slot) { return static_cast<uint32_t>(slot) - 1; }

  // The slot that holds `name` (whose hash is `hash`), or the empty one where it would go
  // (linear probing). A record is looked at only when the high half of its hash is the same.
  size_t slotOf(std::string_view name, uint64_t hash) const {
    size_t mask = slots_.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    uint64_t high = hash & 0xffffffff00000000u;
    while (slots_[slot] != 0 && ((slots_[slot] & 0xffffffff00000000u) != high ||
                                 records_[indexIn(slots_[slot])].name != name)) {
      slot = (slot + 1) & mask;
    }
    return slot;
  }

  void rehash(size_t slots) {
    slots_.assign(slots, 0);
    for (size_t i = 0; i < records_.size(); ++i) {
      uint64_t hash = hashOf(records_[i].name);
      slots_[slotOf(records_[i].name, hash)] = slotValue(hash, i);
    }
  }

  std::vector<Record> records_;
  std::vector<uint64_t> slots_;  ///< 0 for an empty slot, else as slotValue makes it
};

#endif  // VELMORA_BATCH_KEYED_TABLE_H_
