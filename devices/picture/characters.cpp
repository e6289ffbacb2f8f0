/*
 * Converts text one byte at a time: a byte becomes a Unicode character, through the table for 0x80
 * to 0x9F, and that character is appended to the result as one to three bytes of UTF-8.
 */
#include "devices/picture/characters.h"

#include <array>

namespace img::picture {
namespace {

// 0x80 to 0x9F as in Windows-1252; 0 marks the five codes without a character.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

void appendUtf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Three bytes are the longest form written, so c must not exceed 0xFFFF; the table stays
    // within that. U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t codePage1004ToUnicode(uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return U' ';
  if (byte >= 0x80 && byte < 0xA0) {
    char16_t c = kHighControls[byte - 0x80];
    return c ? c : U'\uFFFD';
  }
  return byte;  // ASCII and 0xA0 to 0xFF are Latin-1
}

std::string utf8Of(std::string_view chars) {
  std::string out;
  // Only a starting size: bytes from 0x80 up grow to two or three.
  out.reserve(chars.size());
  for (char c : chars) appendUtf8(out, codePage1004ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace img::picture
