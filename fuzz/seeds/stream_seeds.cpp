// Seeds of the stream library's targets: the layouts the project reads and writes, and lines
// in each ending.
#include "seed_writer.h"

namespace img::fuzz {

namespace {

// Builds seeds for two stream targets. The layout seeds hold a length-prefixed layout string, two
// control bytes and 300 bytes of data; the line seeds hold a 16-bit number, a format byte and the
// text. The static registrations at the end tie each function to its target.
void structSeeds(SeedWriter &writer) {
  const char *layouts[] = {"2C12S", "{2S}4S", "{2S}8S", "C3S", "64C1S2C3L16C1L2D2L2C",
                           "64C1S2C3L16C1L2D2L2C2C", "8c16c5s10c8l", "1C1L", "1L[1L]1S",
                           "(2S|1L|)1C", "1F1D", "2SX"};
  int index = 0;
  for (const char *layout : layouts) {
    std::vector<uint8_t> seed;
    putText(seed, layout);
    seed.push_back(2);                 // count
    seed.push_back(index % 4);         // byte order and real format
    // 37 is odd, so the pattern passes through all 256 byte values before it repeats, and index
    // shifts it for each layout.
    for (int i = 0; i < 300; ++i) seed.push_back(static_cast<uint8_t>(i * 37 + index));
    writer.add("layout-" + std::to_string(index++), seed);
  }
}

void lineSeeds(SeedWriter &writer) {
  const char *texts[] = {"key=value\r\nnext\r\n", "cr only\rline two\r", "lf\nlines\nlast",
                         "[Section]\nKey = \"quoted \"\" value\" ; comment\n", "", "\r\n\r\n\n\r"};
  int index = 0;
  for (const char *text : texts) {
    std::vector<uint8_t> seed;
    putU16(seed, static_cast<uint16_t>(index * 40 + 5));
    seed.push_back(static_cast<uint8_t>(index));
    // Stops at the terminator, so the empty text leaves a seed of just the three leading bytes.
    for (const char *c = text; *c != '\0'; ++c) seed.push_back(static_cast<uint8_t>(*c));
    writer.add("lines-" + std::to_string(index++), seed);
  }
  std::vector<uint8_t> longLine;
  // The target turns 255 into a line limit of 1 + 255 % 300 = 256, which the 600 characters below
  // exceed.
  putU16(longLine, 255);
  longLine.push_back(0);
  longLine.insert(longLine.end(), 600, 'x');
  longLine.push_back('\n');
  writer.add("long-line", longLine);
}

const SeedRegistration structs("fuzz_struct_layouts", structSeeds);
const SeedRegistration lines("fuzz_lines_and_values", lineSeeds);

}  // namespace

}  // namespace img::fuzz
