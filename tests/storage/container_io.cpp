/*
 * Wraps the library's open, create, read and close calls so that storage tests can build a
 * container and read it back in a few lines. Handles nest: the file is opened first, then the root
 * storage, then streams, and they are closed in reverse. Failures while writing are reported as
 * test failures, whereas reading returns marker strings for the caller to compare.
 */
#include "storage/container_io.h"

#include <gtest/gtest.h>

namespace img::test {

std::string writeContainer(const TempDir &dir, const std::function<void(void *file, void *root)> &body,
                           const char *rootName, int *closeResult) {
  const std::string path = dir.file("out.cfb");
  void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READWRITE);
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return {};
  void *root = tavCreateStorage(file, nullptr, rootName);
  EXPECT_NE(root, nullptr);
  if (root != nullptr) {
    body(file, root);
    const int result = tavCloseStorage(root);
    if (closeResult != nullptr) *closeResult = result;
  }
  tavClose(file);
  // Read only after both closes, so the bytes are those of the finished container.
  return readFile(path);
}

void writeStream(void *storage, const char *name, const std::string &data) {
  void *stream = tavCreateStream(storage, name);
  ASSERT_NE(stream, nullptr) << name;
  if (!data.empty()) {
    EXPECT_EQ(tavWrite(stream, data.data(), static_cast<int32_t>(data.size())), static_cast<int32_t>(data.size()));
  }
  EXPECT_EQ(tavCloseStream(stream), 0);
}

std::string readStream(void *storage, const char *name) {
  void *stream = tavOpenStream(storage, name);
  if (stream == nullptr) return "<missing>";
  std::string out;
  // 7000 is no multiple of 512 or 64, so longer streams are also read from the middle of a sector.
  char buffer[7000];
  for (;;) {
    const int32_t got = tavRead(stream, buffer, sizeof buffer);
    if (got < 0) {
      out = "<error>";
      break;
    }
    if (got == 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  tavCloseStream(stream);
  return out;
}

OpenedContainer::OpenedContainer(const std::string &path) {
  file_ = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READ);
  if (file_ != nullptr) root_ = tavOpenStorage(file_, "Root Entry");
}

OpenedContainer::~OpenedContainer() {
  if (root_ != nullptr) tavCloseStorage(root_);
  if (file_ != nullptr) tavClose(file_);
}

std::string pattern(size_t size, unsigned seed) {
  std::string out(size, '\0');
  // A xorshift generator: equal seeds give equal bytes, and a shorter pattern is a prefix of a
  // longer one.
  uint32_t x = 2463534242u ^ (seed * 2654435761u);
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x);
  }
  return out;
}

}  // namespace img::test
