#include "devices/svg/svg_markup.h"

#include "devices/picture/characters.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace img::svg {
namespace {

void appendXmlChar(std::string &out, char32_t c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: picture::appendUtf8(out, c);
  }
}

// The number of decimal digits of `value`.
int digitCount(uint64_t value) {
  int count = 1;
  for (; value >= 10000; value /= 10000) count += 4;
  return count + (value >= 10) + (value >= 100) + (value >= 1000);
}

// Writes the decimal digits of `value` backwards, ending at `end`, two at a time.
void writeDigitsBefore(char *end, uint64_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  for (; value >= 100; value /= 100) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (value % 100), 2);
  }
  if (value >= 10) {
    std::memcpy(end - 2, kPairs + 2 * value, 2);
  } else {
    end[-1] = static_cast<char>('0' + value);
  }
}

// Writes `units` of 10^-Decimals at `at`: the whole part, then the fraction without
// trailing zeros. Returns the end.
template <int Decimals>
char *writeUnits(char *at, int64_t units) {
  constexpr uint64_t kScale = [] {
    uint64_t scale = 1;
    for (int i = 0; i < Decimals; ++i) scale *= 10;
    return scale;
  }();
  const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  if (units < 0) *at++ = '-';  // never "-0": a value that rounds to zero has no units
  const uint64_t whole = magnitude / kScale;
  at += digitCount(whole);
  writeDigitsBefore(at, whole);
  if constexpr (Decimals > 0) {
    if (uint64_t fraction = magnitude % kScale; fraction != 0) {
      int digits = Decimals;
      for (; fraction % 10 == 0; fraction /= 10) --digits;
      *at++ = '.';
      for (char *digit = at + digits; digit != at; fraction /= 10) *--digit = static_cast<char>('0' + fraction % 10);
      at += digits;
    }
  }
  return at;
}

}  // namespace

char *writeNumber(char *at, double value, int decimals) {
  // Most coordinates are whole numbers, which no rounding changes: their digits at once.
  if (std::fabs(value) < 1e9) {
    if (const auto whole = static_cast<int64_t>(value); static_cast<double>(whole) == value)
      return writeUnits<0>(at, whole);  // -0 has no units
  }
  static constexpr double kScales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  decimals = decimals < 0 ? 0 : decimals > 6 ? 6 : decimals;
  // Below 2^52 units of the last place (NaN and infinities are not), the value in those units
  // rounds to an exact integer, half away from zero as std::round does, from its whole part
  // and the exact rest. That integer's digits are those of the fixed notation.
  const double scaled = value * kScales[decimals];
  if (std::fabs(scaled) < 0x1p52) {
    const auto whole = static_cast<int64_t>(scaled);
    const double rest = scaled - static_cast<double>(whole);
    const int64_t units = whole + (rest >= 0.5 ? 1 : rest <= -0.5 ? -1 : 0);
    switch (decimals) {
      case 0: return writeUnits<0>(at, units);
      case 1: return writeUnits<1>(at, units);
      case 2: return writeUnits<2>(at, units);
      case 3: return writeUnits<3>(at, units);
      case 4: return writeUnits<4>(at, units);
      case 5: return writeUnits<5>(at, units);
      default: return writeUnits<6>(at, units);
    }
  }
  // Larger values (their fixed text when it fits kMaxNumberChars) and the non-finite ones
  // (degenerate geometry): 0 for those.
  if (!std::isfinite(value)) {
    *at = '0';
    return at + 1;
  }
  double rounded = std::round(scaled) / kScales[decimals];
  if (rounded == 0) rounded = 0;  // no "-0"
  auto [end, ec] = std::to_chars(at, at + kMaxNumberChars, rounded, std::chars_format::fixed, decimals);
  if (ec != std::errc{}) {
    *at = '0';
    return at + 1;
  }
  if (std::string_view(at, static_cast<size_t>(end - at)).find('.') != std::string_view::npos) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  return end;
}

void appendNumber(std::string &out, double value, int decimals) {
  char buffer[kMaxNumberChars];
  out.append(buffer, static_cast<size_t>(writeNumber(buffer, value, decimals) - buffer));
}

std::string number(double value) {
  std::string out;
  appendNumber(out, value);
  return out;
}

char *writeColor(char *at, Rgb color) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char text[kColorChars] = {'#',
                                  kHex[color.red >> 4],   kHex[color.red & 15],
                                  kHex[color.green >> 4], kHex[color.green & 15],
                                  kHex[color.blue >> 4],  kHex[color.blue & 15]};
  std::memcpy(at, text, sizeof text);
  return at + sizeof text;
}

void appendColor(std::string &out, Rgb color) {
  char text[kColorChars];
  out.append(text, static_cast<size_t>(writeColor(text, color) - text));
}

std::string colorText(Rgb color) {
  std::string out;
  appendColor(out, color);
  return out;
}

void appendCodePage1004(std::string &out, std::string_view chars) {
  // Printable ASCII other than the four escaped characters is its own UTF-8: copied in runs.
  auto plain = [](char c) { return c >= ' ' && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"'; };
  for (size_t at = 0; at < chars.size();) {
    size_t end = at;
    while (end < chars.size() && plain(chars[end])) ++end;
    out.append(chars.data() + at, end - at);
    if (end == chars.size()) break;
    appendXmlChar(out, codePage1004ToUnicode(static_cast<uint8_t>(chars[end])));
    at = end + 1;
  }
}

}  // namespace img::svg
