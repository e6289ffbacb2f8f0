// Structure reading and writing with arbitrary layout strings, counts and data.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "im_gem2/tavio.h"
#include "support/fuzz_input.h"
#include "support/memory_stream.h"

namespace {

// Largest item count and memory image the target lets through: layouts describe the caller's
// memory, which the caller sizes, so the target sizes it from the layout first.
constexpr uint64_t kMaxItemCount = 4096;
constexpr uint64_t kMaxMemory = 1 << 20;

// An upper bound of the memory one structure takes: every unit at its widest, with room for
// every alignment gap; 0 when a count is too large to be worth fuzzing.
uint64_t memoryBound(const std::string &layout) {
  uint64_t bound = 8;
  uint64_t count = 0;
  bool counting = false;
  for (char c : layout) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      count = count * 10 + static_cast<uint64_t>(c - '0');
      counting = true;
      if (count > kMaxItemCount) return 0;
      continue;
    }
    const uint64_t k = counting ? count : 1;
    bound += k * 8 + 8;
    count = 0;
    counting = false;
  }
  return bound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  img::fuzz::FuzzInput input(data, size);
  std::string layout = input.text();
  for (char &c : layout)
    if (c == '\0') c = ' ';
  const uint32_t count = input.byte() % 8;
  const uint8_t format = input.byte();
  const std::vector<uint8_t> bytes = input.rest();

  GetPadWidth(layout.c_str());
  for (size_t at = layout.find('('); at != std::string::npos; at = layout.find('(', at + 1)) {
    uint32_t unionSize = 0;
    GetUnionSize(layout.c_str() + at, &unionSize);
  }

  const uint64_t perStructure = memoryBound(layout);
  if (perStructure == 0 || perStructure * (count + 1) > kMaxMemory) return 0;
  const size_t memory = static_cast<size_t>(perStructure * (count + 1));

  {
    img::fuzz::MemoryInput source(bytes);
    if (source.stream() != nullptr) {
      tavSetDataFormat(source.stream(), format & 1, (format >> 1) & 1);
      std::vector<uint8_t> destination(memory, 0xA5);
      tavReadStruct(source.stream(), layout.c_str(), destination.data(), count);
    }
  }
  {
    img::fuzz::MemoryInput sink({}, TAV_OPEN_CREATE_WRITE);
    if (sink.stream() != nullptr) {
      tavSetDataFormat(sink.stream(), format & 1, (format >> 1) & 1);
      std::vector<uint8_t> source(memory, 0);
      for (size_t i = 0; i < source.size() && i < bytes.size(); ++i) source[i] = bytes[i];
      tavWriteStruct(sink.stream(), layout.c_str(), source.data(), count);
    }
  }
  return 0;
}
