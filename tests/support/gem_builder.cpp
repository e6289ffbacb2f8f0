/*
 * Serialises GEM metafiles as a growing string of 16-bit words. The constructor writes the header,
 * the record methods append after it in call order, and all of them except raw() go through
 * word(), which fixes the byte order.
 */
#include "support/gem_builder.h"

namespace img::test {

std::string gemHeaderBytes(const GemHeader &h) {
  GemFile file(h);
  return file.bytes();
}

GemFile::GemFile(const GemHeader &h) {
  word(-1);  // marker 0xFF 0xFF
  word(h.headerWords);
  word(h.version);
  word(h.coordinateFlag);
  for (int16_t v : h.box) word(v);
  for (int16_t v : h.page) word(v);
  for (int16_t v : h.window) word(v);
  word(h.extra);
}

// Low byte first: 1000 (0x03E8) is stored as E8 03, and -1 as FF FF.
GemFile &GemFile::word(int16_t value) {
  const auto u = static_cast<uint16_t>(value);
  bytes_.push_back(static_cast<char>(u & 0xFF));
  bytes_.push_back(static_cast<char>(u >> 8));
  return *this;
}

GemFile &GemFile::record(uint16_t opcode, const std::vector<GemVertex> &vertices,
                         const std::vector<int16_t> &integers, int16_t subFunction) {
  std::vector<int16_t> words;
  for (const auto &[x, y] : vertices) {
    words.push_back(x);
    words.push_back(y);
  }
  words.insert(words.end(), integers.begin(), integers.end());
  return recordWithCounts(opcode, static_cast<int16_t>(vertices.size()), static_cast<int16_t>(integers.size()),
                          subFunction, words);
}

// The counts are written as given and not compared with `words`, so a head can disagree with its
// data; record() passes matching ones.
GemFile &GemFile::recordWithCounts(uint16_t opcode, int16_t vertexCount, int16_t integerCount,
                                   int16_t subFunction, const std::vector<int16_t> &words) {
  word(static_cast<int16_t>(opcode));
  word(vertexCount);
  word(integerCount);
  word(subFunction);
  for (int16_t w : words) word(w);
  return *this;
}

GemFile &GemFile::text(int16_t x, int16_t y, const std::string &characters) {
  std::vector<int16_t> integers;
  // Going through unsigned char makes byte 0xE9 the word 233 instead of -23.
  for (unsigned char c : characters) integers.push_back(static_cast<int16_t>(c));
  return record(8, {{x, y}}, integers);
}

GemFile &GemFile::end() { return word(-1); }

GemFile &GemFile::raw(const std::string &bytes) {
  bytes_ += bytes;
  return *this;
}

}  // namespace img::test
