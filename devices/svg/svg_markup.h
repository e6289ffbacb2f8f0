// Small writers of SVG markup: numbers, colours and text, each always written the same way so
// that one picture always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devices/picture/characters.h"
#include "devices/picture_state.h"

namespace img::svg {

using devices::Rgb;

// Appends a number in its shortest fixed form: at most `decimals` decimals (0 to 6), no
// trailing zeros, never "-0". Non-finite values (degenerate geometry) are written as 0.
void appendNumber(std::string &out, double value, int decimals = 2);
// The same written at `at`, which has room for kMaxNumberChars; returns the end.
inline constexpr size_t kMaxNumberChars = 64;
char *writeNumber(char *at, double value, int decimals = 2);
std::string number(double value);

// "#rrggbb", lower-case.
void appendColor(std::string &out, Rgb color);
inline constexpr size_t kColorChars = 7;
char *writeColor(char *at, Rgb color);
std::string colorText(Rgb color);

// Appends code page 1004 characters as UTF-8, escaped for XML text and attribute values:
// & < > " become entities, control characters become spaces, and the five codes that have
// no character become U+FFFD.
void appendCodePage1004(std::string &out, std::string_view chars);

using picture::codePage1004ToUnicode;

}  // namespace img::svg
