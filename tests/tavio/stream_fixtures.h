// Small builders for stream tests: a caller's memory block, a guard that closes a stream, and
// a C stream over a string that counts the calls reaching it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"

namespace img::test {

inline StreamRecord &recordOf(void *stream) { return *static_cast<StreamRecord *>(GlobalLock(stream)); }

// A caller's block in a memory handle, its locked address in `address` as memory streams
// want it. Frees whatever block the variable holds at the end (the stream may replace it).
struct CallerBlock {
  void *address = nullptr;

  explicit CallerBlock(uint32_t size, std::string_view bytes = {}) {
    address = GlobalLock(GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, size));
    if (!bytes.empty()) std::memcpy(address, bytes.data(), bytes.size());
  }
  ~CallerBlock() { GlobalFree(GlobalHandle(address)); }
  CallerBlock(const CallerBlock &) = delete;
  CallerBlock &operator=(const CallerBlock &) = delete;

  uint32_t size() const { return GlobalSize(GlobalHandle(address)); }
  OpenDescriptor descriptor(uint32_t growBy = 0) {
    OpenDescriptor d{};
    d.source = &address;
    d.size = size();
    d.growBy = growBy;
    return d;
  }
  std::string bytes(size_t n) const { return std::string(static_cast<const char *>(address), n); }
};

// Closes the stream at the end of the scope unless released.
struct StreamGuard {
  void *stream;
  explicit StreamGuard(void *s) : stream(s) {}
  ~StreamGuard() {
    if (stream != nullptr) tavClose(stream);
  }
  StreamGuard(const StreamGuard &) = delete;
  StreamGuard &operator=(const StreamGuard &) = delete;
  operator void *() const { return stream; }
  int32_t close() {
    void *s = stream;
    stream = nullptr;
    return tavClose(s);
  }
};

// An unbuffered C stream over `data` (fopencookie): every read, write and seek of the stream
// library reaches it and is counted. failReads / failWrites make the next calls fail.
class CountingFile {
 public:
  std::string data;
  size_t position = 0;
  int reads = 0, writes = 0, seeks = 0;
  bool failReads = false, failWrites = false;

  explicit CountingFile(std::string initial = {}) : data(std::move(initial)) {
    cookie_io_functions_t io{};
    io.read = [](void *c, char *buf, size_t n) -> ssize_t { return self(c).read(buf, n); };
    io.write = [](void *c, const char *buf, size_t n) -> ssize_t { return self(c).write(buf, n); };
    io.seek = [](void *c, off64_t *offset, int whence) { return self(c).seek(offset, whence); };
    file = fopencookie(this, "w+", io);
    setvbuf(file, nullptr, _IONBF, 0);
  }
  ~CountingFile() { std::fclose(file); }
  CountingFile(const CountingFile &) = delete;
  CountingFile &operator=(const CountingFile &) = delete;

  void resetCounts() { reads = writes = seeks = 0; }
  OpenDescriptor adopt() {
    OpenDescriptor d{};
    d.file = file;
    return d;
  }

  FILE *file;

 private:
  static CountingFile &self(void *c) { return *static_cast<CountingFile *>(c); }
  ssize_t read(char *buf, size_t n) {
    ++reads;
    if (failReads) return -1;
    const size_t got = position < data.size() ? std::min(n, data.size() - position) : 0;
    std::memcpy(buf, data.data() + position, got);
    position += got;
    return static_cast<ssize_t>(got);
  }
  ssize_t write(const char *buf, size_t n) {
    ++writes;
    if (failWrites) return 0;
    if (data.size() < position + n) data.resize(position + n);
    std::memcpy(data.data() + position, buf, n);
    position += n;
    return static_cast<ssize_t>(n);
  }
  int seek(off64_t *offset, int whence) {
    ++seeks;
    const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(position)
                                                                      : static_cast<int64_t>(data.size());
    const int64_t to = from + *offset;
    if (to < 0) return -1;
    position = static_cast<size_t>(to);
    *offset = to;
    return 0;
  }
};

}  // namespace img::test
