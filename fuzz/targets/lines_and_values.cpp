// Lines, line formats and typed values over arbitrary bytes, in memory and file streams.
#include <cstdint>
#include <vector>

#include "im_gem2/tavio.h"
#include "support/fuzz_input.h"
#include "support/memory_stream.h"

namespace {

// Makes two passes over each stream, lines until the data ends and then typed values from the
// start again, with the same settings for the memory stream and the file stream. The results are
// not compared between the two. Both loops are bounded by the input size, so a reader that kept
// reporting success would still stop.
void readEverything(void *stream, int32_t lineMax, uint8_t format, size_t size) {
  if (stream == nullptr) return;
  tavGetLineFormat(stream);
  std::vector<char> line(static_cast<size_t>(lineMax) + 1);
  // Every call that does not end the data consumes at least one byte.
  for (size_t calls = 0; calls <= size + 1; ++calls)
    if (tavReadLine(stream, line.data(), lineMax) < 0) break;

  tavSeek(stream, 0, TAV_SEEK_START);
  tavSetDataFormat(stream, format & 1, (format >> 1) & 1);
  uint8_t values[64];
  const uint32_t counts[] = {1, 3, 2, 1, 8};
  for (size_t round = 0; round <= size / 4 + 1; ++round) {
    int32_t got = 0;
    // The format byte also picks the first reader, and each round moves on to the next one: format
    // 3 starts with a double, then floats, a char, shorts and longs.
    switch ((format + round) % 5) {
      case 0: got = tavReadChar(stream, values, counts[0]); break;
      case 1: got = tavReadShort(stream, values, counts[1]); break;
      case 2: got = tavReadLong(stream, values, counts[2]); break;
      case 3: got = tavReadDouble(stream, values, counts[3]); break;
      default: got = tavReadFloat(stream, values, counts[4]); break;
    }
    if (got <= 0) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  img::fuzz::FuzzInput input(data, size);
  // Ranges from 1 to 300, so the limit is never zero.
  const int32_t lineMax = 1 + input.u16() % 300;
  const uint8_t format = input.byte();
  const std::vector<uint8_t> bytes = input.rest();
  {
    img::fuzz::MemoryInput memory(bytes);
    readEverything(memory.stream(), lineMax, format, bytes.size());
  }
  {
    img::fuzz::FileInput file(bytes);
    readEverything(file.stream(), lineMax, format, bytes.size());
  }
  return 0;
}
