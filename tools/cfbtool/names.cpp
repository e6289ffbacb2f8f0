/*
 * Converts names in both directions between the container's bytes and the text shown to the user,
 * and gives the folded form used to compare them. Whatever shownName writes, storedName must read
 * back to the same bytes, so a change to the escaping in one needs the matching change in the
 * other.
 */
#include "names.h"

#include <cstdint>
#include <cstdio>

#include "im_gem2/platform.h"

namespace cfbtool {

namespace {

// The percent sign has to be escaped for names to read back unchanged: a stored "%41" is shown as
// "%2541", whereas left bare it would come back as "A".
bool escaped(uint8_t byte) { return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F) || byte == '/' || byte == '%'; }

void appendEscape(std::string &out, uint8_t byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

// Gives -1 for a character that is no hex digit; callers test for that before they calculate with
// the result.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string shownName(const std::string &stored) {
  if (stored.empty()) return "%00";
  std::string out;
  // True for "..", shown as "%2E%2E", but not for "a..b", whose dots stay. An empty name would
  // count as well, hence the return above.
  const bool onlyDots = stored.find_first_not_of('.') == std::string::npos;
  for (const char c : stored) {
    const auto byte = static_cast<uint8_t>(c);
    if (escaped(byte) || onlyDots) {
      appendEscape(out, byte);
    } else if (byte < 0x80) {
      out.push_back(c);
    } else {
      // Only 0xA0 to 0xFF get here, and two UTF-8 bytes hold them: 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

// On failure *stored may hold the part decoded so far, so use it only when the result is true. The
// length of the name is not checked here.
bool storedName(const std::string &shown, std::string *stored, std::string *why) {
  stored->clear();
  if (shown == "%00") return true;
  for (size_t i = 0; i < shown.size();) {
    const auto byte = static_cast<uint8_t>(shown[i]);
    // The bound is tested before the digits are read. A percent sign that fails the test, as in
    // "100%", falls through to the ASCII branch and is kept.
    if (byte == '%' && i + 2 < shown.size() && hexValue(shown[i + 1]) >= 0 && hexValue(shown[i + 2]) >= 0) {
      const int value = hexValue(shown[i + 1]) * 16 + hexValue(shown[i + 2]);
      if (value == 0) {
        *why = "%00 stands for an empty name only";
        return false;
      }
      stored->push_back(static_cast<char>(value));
      i += 3;
      continue;
    }
    if (byte < 0x80) {
      stored->push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    // A UTF-8 sequence: its length from the lead byte, its value from the continuation bytes.
    const int length = byte >= 0xF0 && byte < 0xF8 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 && byte < 0xE0 ? 2 : 0;
    uint32_t value = length == 4 ? byte & 0x07 : length == 3 ? byte & 0x0F : byte & 0x1F;
    // Checking that the whole sequence fits keeps the loop from reading past the end of a name cut
    // off in mid-character.
    bool valid = length > 0 && i + static_cast<size_t>(length) <= shown.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<uint8_t>(shown[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      value = value << 6 | (next & 0x3F);
    }
    constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};  // shorter forms are not UTF-8
    // For example, 0xE0 0x83 0xA9 decodes to 0xE9, below the 0x800 that three bytes must reach,
    // and is refused; otherwise one stored name could be typed in several ways.
    if (!valid || value < kSmallest[length]) {
      *why = "the name is not valid UTF-8";
      return false;
    }
    if (value > 0xFF) {
      char text[96];
      std::snprintf(text, sizeof text, "the name holds U+%04X, outside Latin-1 (the container's names are 8-bit)",
                    static_cast<unsigned>(value));
      *why = text;
      return false;
    }
    stored->push_back(static_cast<char>(value));
    i += static_cast<size_t>(length);
  }
  return true;
}

std::string foldedName(const std::string &stored) {
  std::string out = stored;
  // Upper-cases the copy in place, leaving the caller's string as it was.
  strupr(out.data());  // ASCII letters only, as the storage layer compares names
  return out;
}

}  // namespace cfbtool
