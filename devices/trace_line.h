// One line of the trace: an operation's name, then each argument after a blank, written as
// the driver reads it.
#pragma once

#include <cstdint>
#include <string>

#include "im_gem2/driver_abi.h"

namespace img::devices {

class TraceLine {
 public:
  explicit TraceLine(const char *operation) : text_(operation) {}

  TraceLine &number(int64_t value);
  TraceLine &unsignedNumber(uint64_t value);
  TraceLine &short16(int32_t value);  // the low 16 bits, signed
  TraceLine &real(double value);      // shortest form that reads back the same
  TraceLine &realBits(uint64_t bits); // a double carried as its bit pattern
  TraceLine &point(const DrvPoint *point);
  TraceLine &points(int32_t count, const DrvPoint *points);  // the count, then the points
  TraceLine &value(const DrvColorRecord *record);
  TraceLine &rgb(const drvrgb *color);
  TraceLine &quoted(const char *text);  // null: null
  TraceLine &hexByte(uint8_t byte);     // two upper-case hex digits

  // The finished line with its newline.
  const std::string &finish() {
    text_ += '\n';
    return text_;
  }

 private:
  TraceLine &word(const std::string &text);
  std::string text_;
};

}  // namespace img::devices
