// GEM character codes to code page 1004.
#include <array>
#include <cstdint>

#include "im_gem2/gem.h"

namespace {

// Codes from 127 up index the table at code - 127: 128 takes entry 1, which is 199, and 255 takes
// the last, 128.
constexpr uint8_t kFirstTranslated = 127;
constexpr uint8_t kFirstPrintable = 32;

// CPGemtoCP1004: the code page 1004 characters of GEM codes 127 to 255. The micro sign (230)
// and the degree sign (248) have their own characters there (181 and 176).
constexpr std::array<uint16_t, 129> CPGemtoCP1004 = {
    160,
    199, 252, 233, 226, 228, 224, 229, 231, 234, 235, 232, 239, 238, 236, 196, 197,
    201, 230, 198, 244, 246, 242, 251, 249, 255, 214, 220, 248, 163, 216, 160, 102,
    225, 237, 243, 250, 241, 209, 170, 186, 191, 147, 148, 189, 188, 161, 171, 187,
    227, 245, 165, 162, 156, 140, 192, 195, 213, 167, 135, 134, 182, 169, 164, 153,
    160, 160, 160, 32,  32,  32,  32,  32,  32,  32,  32,  32,  32,  32,  32,  32,
    32,  32,  32,  32,  32,  32,  32,  32,  32,  32,  32,  32,  32,  32,  32,  32,
    160, 223, 160, 160, 160, 160, 181, 160, 160, 160, 160, 160, 160, 160, 160, 160,
    160, 177, 160, 160, 160, 160, 247, 160, 176, 160, 183, 160, 110, 178, 160, 160,
};

}  // namespace

extern "C" int gem_char_translate(char *text, int32_t count) {
  if (text == nullptr) return 0;
  // Only the low 16 bits of the count are used, so 65537 translates a single character.
  const auto n = static_cast<uint16_t>(count);
  for (uint32_t i = 0; i < n; ++i) {
    // Where char is signed, codes from 128 up would be negative and turn into spaces without this
    // cast.
    const auto c = static_cast<uint8_t>(text[i]);
    if (c < kFirstPrintable)
      text[i] = ' ';
    else if (c >= kFirstTranslated)
      text[i] = static_cast<char>(CPGemtoCP1004[c - kFirstTranslated] & 0xFF);
  }
  // Codes 32 to 126 were left as they stood; the result is 0 in every case, null text included.
  return 0;
}
