/*
 * Wraps a C stream in a ReadHandle that owns it: openReadStream opens it, and destroying the
 * handle closes it.
 */
#include "platform/read_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

class StreamReadHandle : public ReadHandle {
 public:
  explicit StreamReadHandle(FILE* file) : file_(file) {}
  ~StreamReadHandle() override { fclose(file_); }

  bool read(char* data, size_t size, size_t* got, std::string* err) override {
    *got = fread(data, 1, size, file_);
    // A short count without ferror is the end of the file: still true, with `*got` below `size`,
    // even 0.
    if (*got < size && ferror(file_)) {
      if (err) *err = strerror(errno);
      return false;
    }
    return true;
  }

 private:
  FILE* file_;
};

}  // namespace

std::unique_ptr<ReadHandle> openReadStream(const std::string& path, std::string* err) {
  FILE* file = openFile(path, "rb", err);
  if (!file) return nullptr;
  return std::unique_ptr<ReadHandle>(new StreamReadHandle(file));
}
