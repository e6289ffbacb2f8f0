#include "devices/trace_line.h"

#include <bit>
#include <charconv>

namespace img::devices {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

std::string pointText(const DrvPoint &p) {
  std::string text = "(";
  text += std::to_string(p.x);
  text += ',';
  text += std::to_string(p.y);
  text += ')';
  return text;
}

}  // namespace

TraceLine &TraceLine::word(const std::string &text) {
  text_ += ' ';
  text_ += text;
  return *this;
}

TraceLine &TraceLine::number(int64_t value) { return word(std::to_string(value)); }

TraceLine &TraceLine::unsignedNumber(uint64_t value) { return word(std::to_string(value)); }

TraceLine &TraceLine::short16(int32_t value) {
  // Cuts to the low 16 bits and then reads their sign: 0x0001FFFE becomes -2.
  return number(static_cast<int16_t>(static_cast<uint16_t>(value)));
}

TraceLine &TraceLine::real(double value) {
  char buffer[64];
  // Gives the shortest text that reads back as the same double, whatever the locale. No terminator
  // is written, so result.ptr marks the end.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return word(std::string(buffer, result.ptr));
}

TraceLine &TraceLine::realBits(uint64_t bits) { return real(std::bit_cast<double>(bits)); }

TraceLine &TraceLine::point(const DrvPoint *p) {
  return p == nullptr ? word("null") : word(pointText(*p));
}

TraceLine &TraceLine::points(int32_t count, const DrvPoint *p) {
  number(count);
  if (p == nullptr) return *this;
  // A negative count is written but adds no points.
  for (int32_t i = 0; i < count; ++i) word(pointText(p[i]));
  return *this;
}

TraceLine &TraceLine::value(const DrvColorRecord *record) {
  return record == nullptr ? word("null") : number(record->value);
}

TraceLine &TraceLine::rgb(const drvrgb *c) {
  if (c == nullptr) return word("null");
  std::string text = "rgb(";
  for (const uint32_t channel : {c->red & 0xFF, c->green & 0xFF, c->blue & 0xFF}) {
    text += std::to_string(channel);
    text += ',';
  }
  text.back() = ')';
  return word(text);
}

TraceLine &TraceLine::quoted(const char *text) {
  if (text == nullptr) return word("null");
  std::string out = "\"";
  for (const char *at = text; *at != '\0'; ++at) {
    // The byte must be unsigned: a negative char would index outside the hex digits. Byte 0xE9
    // becomes \xe9.
    const auto byte = static_cast<unsigned char>(*at);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 32 || byte > 126) {
      out += "\\x";
      out += kLowerHex[byte >> 4];
      out += kLowerHex[byte & 0xF];
    } else {
      out += static_cast<char>(byte);
    }
  }
  out += '"';
  return word(out);
}

TraceLine &TraceLine::hexByte(uint8_t byte) {
  // The closing zero is needed because word receives this as a C string.
  const char digits[] = {kUpperHex[byte >> 4], kUpperHex[byte & 0xF], '\0'};
  return word(digits);
}

}  // namespace img::devices
