// Where a plan keeps what its lines know of the files they write and read, and the text of
// their paths and keys: blocks that never move, taken a line at a time, one store a thread, so
// that lines planned side by side keep theirs without a lock and without an allocation a line.
#ifndef VELMORA_BATCH_LINE_STORE_H_
#define VELMORA_BATCH_LINE_STORE_H_

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "text/span.h"

/// Objects of one kind in blocks that never move; each taking lies in one block.
template <typename T>
class BlockArena {
 public:
  /// `count` objects made anew, one after another.
  Span<T> take(size_t count) {
    if (count == 0) return Span<T>();
    if (blocks_.empty() || used_ + count > size_) {
      // Blocks grow with the batch: a few lines take little memory, many take few blocks.
      size_ = std::max(count, std::min<size_t>(size_ == 0 ? 16 : size_ * 2, kLargestBlock));
      blocks_.emplace_back(new T[size_]);
      used_ = 0;
    }
    T* first = blocks_.back().get() + used_;
    used_ += count;
    for (size_t i = 0; i < count; ++i) first[i] = T();
    return Span<T>(first, count);
  }

 private:
  // Blocks of up to a quarter of a megabyte.
  static constexpr size_t kLargestBlock = std::max<size_t>(1, (256 << 10) / sizeof(T));
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;  ///< of the last block
  size_t used_ = 0;  ///< of the last block
};

/// One thread's store of lines' files and texts.
template <typename Write, typename Read>
struct LineStore {
  BlockArena<Write> writes;
  BlockArena<Read> reads;
  BlockArena<char> text;

  /// A copy of `text` kept here.
  std::string_view keep(std::string_view text_) {
    Span<char> kept = text.take(text_.size());
    std::copy(text_.begin(), text_.end(), kept.begin());
    return std::string_view(kept.begin(), kept.size());
  }
};

#endif  // VELMORA_BATCH_LINE_STORE_H_
