// The characters of text operations: code page 1004, Windows-1252's letters over Latin-1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace img::picture {

// The Unicode character of one code page 1004 byte: control characters become spaces, and
// the five codes that have no character U+FFFD.
char32_t codePage1004ToUnicode(uint8_t byte);

void appendUtf8(std::string &out, char32_t c);
// The characters as UTF-8.
std::string utf8Of(std::string_view codePage1004Chars);

}  // namespace img::picture
