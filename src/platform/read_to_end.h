// The loop that reads a whole file, shared by the implementations of the file layer: each gives
// it the read call of its own system.
#ifndef VELMORA_PLATFORM_READ_TO_END_H_
#define VELMORA_PLATFORM_READ_TO_END_H_

#include <cstddef>
#include <cstring>
#include <memory>

/// Reads with `readSome(into, count)` (the bytes read, 0 at the end, negative on failure) into
/// `buffer` until the end, with a NUL after its `size` bytes. There is room for one byte more
/// than `expected` at first: a regular file that reads short has ended, so it comes in one read;
/// a pipe is read until a read gives nothing. False when a read failed.
template <typename ReadSome>
bool readToEnd(ReadSome readSome, bool regular, size_t expected, std::unique_ptr<char[]>* buffer,
               size_t* size) {
  size_t room = (regular ? expected : 4096) + 1;
  buffer->reset(new char[room + 1]);
  size_t got = 0;
  while (true) {
    if (got == room) {
      std::unique_ptr<char[]> bigger(new char[2 * room + 1]);
      memcpy(bigger.get(), buffer->get(), got);
      *buffer = std::move(bigger);
      room *= 2;
    }
    // At most a gigabyte a read, which every system's read call takes.
    const size_t kMostAtOnce = size_t{1} << 30;
    size_t ask = room - got < kMostAtOnce ? room - got : kMostAtOnce;
    long n = readSome(buffer->get() + got, ask);
    if (n < 0) return false;
    got += static_cast<size_t>(n);
    if (n == 0 || (regular && static_cast<size_t>(n) < ask)) break;
  }
  (*buffer)[got] = '\0';
  *size = got;
  return true;
}

#endif  // VELMORA_PLATFORM_READ_TO_END_H_
