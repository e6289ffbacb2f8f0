// Seeds of the import target: small metafiles in each of the three input modes.
#include "seed_writer.h"

namespace img::fuzz {

namespace {

void putWord(std::vector<uint8_t> &out, int16_t v) { putU16(out, static_cast<uint16_t>(v)); }

// A header of 15 words: window 0..1000 in both directions, a page of 100 x 100 mm.
std::vector<uint8_t> header(bool yDown) {
  std::vector<uint8_t> out = {0xFF, 0xFF, 15, 0};
  for (int16_t v : {int16_t{1}, int16_t{0}, int16_t{0}, int16_t{0}, int16_t{1000}, int16_t{1000}, int16_t{1000},
                    int16_t{1000}, int16_t{0}, static_cast<int16_t>(yDown ? 1000 : 0), int16_t{1000},
                    static_cast<int16_t>(yDown ? 0 : 1000), int16_t{0}})
    putWord(out, v);
  return out;
}

void record(std::vector<uint8_t> &out, int16_t opcode, std::vector<int16_t> vertices, std::vector<int16_t> ints,
            int16_t sub = 0) {
  putWord(out, opcode);
  putWord(out, static_cast<int16_t>(vertices.size() / 2));
  putWord(out, static_cast<int16_t>(ints.size()));
  putWord(out, sub);
  for (int16_t v : vertices) putWord(out, v);
  for (int16_t v : ints) putWord(out, v);
}

void importSeeds(SeedWriter &writer) {
  for (uint8_t mode = 0; mode < 3; ++mode) {
    std::vector<uint8_t> file = header(mode == 1);
    record(file, 17, {}, {3});                            // line colour
    record(file, 6, {0, 0, 500, 500, 1000, 0}, {});      // polyline
    record(file, 25, {}, {2});                            // fill interior style
    record(file, 9, {100, 100, 900, 100, 500, 900}, {}); // filled area
    record(file, 11, {500, 500, 0, 0, 200, 0}, {}, 4);   // GDP 4: circle
    record(file, 12, {0, 120}, {});                       // character height
    record(file, 8, {100, 100}, {'G', 'E', 'M', 0xE9});   // text
    record(file, 5, {}, {1}, 99);                         // escape 99
    file.push_back(0xFF);
    file.push_back(0xFF);
    std::vector<uint8_t> seed = {mode};
    seed.insert(seed.end(), file.begin(), file.end());
    writer.add("metafile-" + std::to_string(mode), seed);
  }
}

const SeedRegistration imports("fuzz_import", importSeeds);

}  // namespace

}  // namespace img::fuzz
