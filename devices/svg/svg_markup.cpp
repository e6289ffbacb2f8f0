#include "devices/svg/svg_markup.h"

#include "devices/picture/characters.h"

#include <array>
#include <charconv>
#include <cmath>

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

}  // namespace

void appendNumber(std::string &out, double value, int decimals) {
  char buffer[64];
  // Most coordinates are whole numbers, which no rounding changes below 2^53 / 10^6: their
  // integer text at once (-0 converts to 0).
  if (std::fabs(value) < 1e9 && value == static_cast<double>(static_cast<int64_t>(value))) {
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value));
    out.append(buffer, static_cast<size_t>(end - buffer));
    return;
  }
  static constexpr double kScales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  decimals = decimals < 0 ? 0 : decimals > 6 ? 6 : decimals;
  if (!std::isfinite(value)) value = 0;
  double rounded = std::round(value * kScales[decimals]) / kScales[decimals];
  if (rounded == 0) rounded = 0;  // no "-0"
  if (std::fabs(rounded) < 1e15 && rounded == std::trunc(rounded)) {
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(rounded));
    out.append(buffer, static_cast<size_t>(end - buffer));
    return;
  }
  // Below 2^52 units of the last place, the scaled value is an exact integer whose digits
  // are those the fixed notation gives: written from it, without formatting a double.
  static constexpr int64_t kScaleInts[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  const double units = std::round(value * kScales[decimals]);
  if (std::fabs(units) < 0x1p52) {
    const auto whole = static_cast<int64_t>(units);
    const int64_t scale = kScaleInts[decimals];
    const int64_t magnitude = whole < 0 ? -whole : whole;
    if (whole < 0) out += '-';
    const auto [intEnd, intEc] = std::to_chars(buffer, buffer + sizeof buffer, magnitude / scale);
    out.append(buffer, static_cast<size_t>(intEnd - buffer));
    int64_t fraction = magnitude % scale;
    if (fraction == 0) return;  // a whole number too large for the shortcut above
    int digits = decimals;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    out += '.';
    char *const digitsEnd = buffer + digits;
    for (char *at = digitsEnd; at != buffer; fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
    out.append(buffer, static_cast<size_t>(digitsEnd - buffer));
    return;
  }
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
