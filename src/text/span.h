// A view of some objects that lie one after another, which their owner keeps: what a batch's
// line holds of the files it writes and reads, kept in blocks that never move.
#ifndef VELMORA_TEXT_SPAN_H_
#define VELMORA_TEXT_SPAN_H_

#include <cstddef>
#include <cstdint>

template <typename T>
class Span {
 public:
  Span() = default;
  Span(T* data, size_t size) : data_(data), size_(static_cast<uint32_t>(size)) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) const { return data_[i]; }
  T& back() const { return data_[size_ - 1]; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }

 private:
  T* data_ = nullptr;
  uint32_t size_ = 0;
};

#endif  // VELMORA_TEXT_SPAN_H_
