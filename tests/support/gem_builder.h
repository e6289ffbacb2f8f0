// Builds GEM metafiles for tests: a header and records in a few lines.
//
//   GemFile file;                                  // header: 15 words, window 0..1000
//   file.record(6, {{0, 0}, {100, 0}});            // polyline of two vertices
//   file.record(11, {{50, 50}}, {0, 0, 0, 0, 10}, 4);  // GDP 4, a circle
//   file.end();                                    // 0xFF 0xFF
//   std::string bytes = file.bytes();
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace img::test {

struct GemHeader {
  int16_t headerWords = 15;  // the first record starts at twice this byte
  int16_t version = 1;
  int16_t coordinateFlag = 0;
  int16_t box[4] = {0, 0, 1000, 1000};      // minimum x, y, maximum x, y
  int16_t page[2] = {0, 0};                 // width, height in tenths of a millimetre
  int16_t window[4] = {0, 0, 1000, 1000};  // x1, y1, x2, y2
  int16_t extra = 0;
};

using GemVertex = std::pair<int16_t, int16_t>;

class GemFile {
 public:
  explicit GemFile(const GemHeader &header = {});
  // A whole record: head (opcode word, counts, sub-function), vertices, integers.
  GemFile &record(uint16_t opcode, const std::vector<GemVertex> &vertices = {},
                  const std::vector<int16_t> &integers = {}, int16_t subFunction = 0);
  // A record whose head announces other counts than the data that follows it.
  GemFile &recordWithCounts(uint16_t opcode, int16_t vertexCount, int16_t integerCount,
                            int16_t subFunction, const std::vector<int16_t> &words);
  // A text record (opcode 8) at (x, y): one word per character.
  GemFile &text(int16_t x, int16_t y, const std::string &characters);
  // The end record 0xFF 0xFF.
  GemFile &end();
  // Raw bytes, as they are.
  GemFile &raw(const std::string &bytes);
  GemFile &word(int16_t value);

  const std::string &bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The header alone, as its 30 bytes.
std::string gemHeaderBytes(const GemHeader &header = {});

}  // namespace img::test
