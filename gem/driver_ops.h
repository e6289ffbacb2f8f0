// Driver records as the interpreter builds them, and its calls of driver operations by slot.
// A missing driver, table or slot makes a call do nothing: the driver does not offer that
// operation. No result of these calls is used.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "im_gem2/driver_call.h"
#include "im_gem2/driver_abi.h"
#include "im_gem2/gem.h"

namespace img::gem {

// An 8-byte slot whose first two bytes hold the low 16 bits of `value`, the rest zero.
inline uint64_t slotOf(int32_t value) {
  const uint64_t bits = static_cast<uint16_t>(value);
  return std::endian::native == std::endian::little ? bits : bits << 48;
}

// A point record: each coordinate as a signed 16-bit value in the first two bytes of its slot,
// the rest of the slot zero. Made of two whole slots, so that copying the record just made
// reads what was written in the same widths.
inline DrvPoint point(int32_t x, int32_t y) {
  return std::bit_cast<DrvPoint>(std::array<uint64_t, 2>{slotOf(x), slotOf(y)});
}

// A colour index, width or marker-size record: the value in the first 16-bit field, the rest
// zero; made whole as a point record is.
inline DrvColorRecord valueRecord(int32_t value) {
  return std::bit_cast<DrvColorRecord>(std::array<uint64_t, 2>{slotOf(value), 0});
}

// Sends one operation to the run's driver.
template <int Slot, typename... Args>
void send(const GemState *state, Args &&...args) {
  img::driver::call<Slot>(state->instance, std::forward<Args>(args)...);
}

// A real parameter as the 64-bit IEEE double bit pattern the driver takes.
inline uint64_t doubleBits(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace img::gem
