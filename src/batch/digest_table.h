// The settings digests of a batch's pages by output name, in one flat open-addressed table:
// two allocations for any number of records, none per record, and lookups that many threads
// may make at once while no one changes it. The names are views: their text is the caller's.
#ifndef VELMORA_BATCH_DIGEST_TABLE_H_
#define VELMORA_BATCH_DIGEST_TABLE_H_

#include <cstdint>
#include <string_view>
#include <vector>

class DigestTable {
 public:
  struct Record {
    std::string_view name;
    uint64_t digest;
  };

  /// Makes room for `count` records without growing.
  void reserve(size_t count);

  /// The digest recorded for `name`; null when there is none.
  const uint64_t* find(std::string_view name) const;

  /// Records `digest` for `name`, in place of what it had; false when it had that already.
  /// `name`'s text must last as long as the table.
  bool set(std::string_view name, uint64_t digest);

  /// Every record, in the order their names came first.
  const std::vector<Record>& records() const { return records_; }
  size_t size() const { return records_.size(); }

 private:
  size_t slotOf(std::string_view name) const;
  void rehash(size_t slots);

  std::vector<Record> records_;
  std::vector<uint32_t> slots_;  ///< a record's index plus one; 0 for an empty slot
};

#endif  // VELMORA_BATCH_DIGEST_TABLE_H_
