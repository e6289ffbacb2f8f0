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

// Writes the decimal digits of `value` backwards, ending at `end`, two at a time; returns
// where they start.
char *writeDigits(char *end, uint64_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  for (; value >= 100; value /= 100) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (value % 100), 2);
  }
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * value, 2);
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// Appends `units` of 10^-Decimals: the whole part, then the fraction without trailing zeros.
template <int Decimals>
void appendUnits(std::string &out, int64_t units) {
  constexpr uint64_t kScale = [] {
    uint64_t scale = 1;
    for (int i = 0; i < Decimals; ++i) scale *= 10;
    return scale;
  }();
  const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  char buffer[32];
  char *const end = buffer + sizeof buffer;
  char *at = end;
  if (uint64_t fraction = magnitude % kScale; fraction != 0) {
    int digits = Decimals;
    for (; fraction % 10 == 0; fraction /= 10) --digits;
    for (; digits > 0; --digits, fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
    *--at = '.';
  }
  at = writeDigits(at, magnitude / kScale);
  if (units < 0) *--at = '-';  // never "-0": a value that rounds to zero has no units
  out.append(at, static_cast<size_t>(end - at));
}

}  // namespace

void appendNumber(std::string &out, double value, int decimals) {
  // Most coordinates are whole numbers, which no rounding changes: their digits at once.
  if (std::fabs(value) < 1e9) {
    if (const auto whole = static_cast<int64_t>(value); static_cast<double>(whole) == value) {
      appendUnits<0>(out, whole);  // -0 has no units
      return;
    }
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
      case 0: return appendUnits<0>(out, units);
      case 1: return appendUnits<1>(out, units);
      case 2: return appendUnits<2>(out, units);
      case 3: return appendUnits<3>(out, units);
      case 4: return appendUnits<4>(out, units);
      case 5: return appendUnits<5>(out, units);
      default: return appendUnits<6>(out, units);
    }
  }
  // Larger values and the non-finite ones (degenerate geometry, written as 0).
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  char buffer[64];
  double rounded = std::round(scaled) / kScales[decimals];
  if (rounded == 0) rounded = 0;  // no "-0"
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
  if (ec != std::errc{}) {
    out += '0';
    return;
  }
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  out += text;
}

std::string number(double value) {
  std::string out;
  appendNumber(out, value);
  return out;
}

void appendColor(std::string &out, Rgb color) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char text[7] = {'#',
                        kHex[color.red >> 4],   kHex[color.red & 15],
                        kHex[color.green >> 4], kHex[color.green & 15],
                        kHex[color.blue >> 4],  kHex[color.blue & 15]};
  out.append(text, sizeof text);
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
