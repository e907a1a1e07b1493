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
    if (slots_.empty()) return nullptr;
    uint32_t at = slots_[slotOf(name)];
    return at == 0 ? nullptr : &records_[at - 1].value;
  }

  /// The index among records() of the record of `name`; uint32_t(-1) when there is none.
  uint32_t indexOf(std::string_view name) const {
    if (slots_.empty()) return static_cast<uint32_t>(-1);
    uint32_t at = slots_[slotOf(name)];
    return at == 0 ? static_cast<uint32_t>(-1) : at - 1;
  }

  /// Records `value` for `name`, in place of what it had (the name it had stays its key).
  void set(std::string_view name, Value value) {
    if (slots_.size() < 2 * (records_.size() + 1)) rehash(slotsFor(records_.size() + 1));
    size_t slot = slotOf(name);
    if (slots_[slot] != 0) {
      records_[slots_[slot] - 1].value = std::move(value);
      return;
    }
    records_.push_back(Record{name, std::move(value)});
    slots_[slot] = static_cast<uint32_t>(records_.size());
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

  // The slot that holds `name`, or the empty one where it would go (linear probing).
  size_t slotOf(std::string_view name) const {
    size_t mask = slots_.size() - 1;
    size_t slot = std::hash<std::string_view>()(name) & mask;
    while (slots_[slot] != 0 && records_[slots_[slot] - 1].name != name) slot = (slot + 1) & mask;
    return slot;
  }

  void rehash(size_t slots) {
    slots_.assign(slots, 0);
    for (size_t i = 0; i < records_.size(); ++i) {
      slots_[slotOf(records_[i].name)] = static_cast<uint32_t>(i + 1);
    }
  }

  std::vector<Record> records_;
  std::vector<uint32_t> slots_;  ///< a record's index plus one; 0 for an empty slot
};

#endif  // VELMORA_BATCH_KEYED_TABLE_H_
