// Splits a fuzzer's bytes into the values a target needs; reads past the end give zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace img::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  size_t remaining() const { return size_ - used_; }

  uint8_t byte() { return used_ < size_ ? data_[used_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
  uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }

  // Up to `count` bytes (fewer at the end).
  std::vector<uint8_t> bytes(size_t count) {
    count = count < remaining() ? count : remaining();
    std::vector<uint8_t> out(data_ + used_, data_ + used_ + count);
    used_ += count;
    return out;
  }
  // A text of a length given by the next byte.
  std::string text() {
    const auto chunk = bytes(byte());
    return std::string(chunk.begin(), chunk.end());
  }
  // Everything that is left.
  std::vector<uint8_t> rest() { return bytes(remaining()); }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t used_ = 0;
};

}  // namespace img::fuzz
