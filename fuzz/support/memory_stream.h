// Streams over fuzzer bytes: a memory stream in its block convention, and a file stream over
// a temporary file holding the same bytes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"

namespace img::fuzz {

// A memory handle holding the bytes, opened as a memory stream. The memory convention ends
// the data before the block's last nonzero byte, whatever the bytes are.
class MemoryInput {
 public:
  MemoryInput(const std::vector<uint8_t> &bytes, uint32_t flags = TAV_OPEN_READ) {
    handle_ = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, static_cast<uint32_t>(bytes.size()));
    if (handle_ == nullptr) return;
    address_ = GlobalLock(handle_);
    if (!bytes.empty()) std::memcpy(address_, bytes.data(), bytes.size());
    descriptor_.source = &address_;
    descriptor_.size = static_cast<uint32_t>(bytes.size());
    descriptor_.growBy = 64;
    stream_ = tavOpen(nullptr, &descriptor_, flags);
  }
  ~MemoryInput() {
    if (stream_ != nullptr) tavClose(stream_);
    // A writable stream may have replaced the block; the variable holds the current one.
    if (address_ != nullptr) GlobalFree(GlobalHandle(address_));
  }
  MemoryInput(const MemoryInput &) = delete;
  MemoryInput &operator=(const MemoryInput &) = delete;

  void *stream() const { return stream_; }

 private:
  void *handle_ = nullptr;
  void *address_ = nullptr;
  OpenDescriptor descriptor_{};
  void *stream_ = nullptr;
};

// The bytes in a temporary file, opened by name.
class FileInput {
 public:
  explicit FileInput(const std::vector<uint8_t> &bytes, uint32_t flags = TAV_OPEN_READ) {
    char pattern[] = "/tmp/img-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return;
    path_ = pattern;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
    std::vector<char> name(path_.begin(), path_.end());
    name.push_back('\0');
    stream_ = tavOpen(name.data(), nullptr, flags);
  }
  ~FileInput() {
    if (stream_ != nullptr) tavClose(stream_);
    if (!path_.empty()) unlink(path_.c_str());
  }
  FileInput(const FileInput &) = delete;
  FileInput &operator=(const FileInput &) = delete;

  void *stream() const { return stream_; }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  void *stream_ = nullptr;
};

}  // namespace img::fuzz
