// Driver records as the interpreter builds them, and its calls of driver operations by slot.
// A missing driver, table or slot makes a call do nothing: the driver does not offer that
// operation. No result of these calls is used.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "im_gem2/driver_call.h"
#include "im_gem2/driver_abi.h"
#include "im_gem2/gem.h"

namespace img::gem {

// A point record: each coordinate as a signed 16-bit value in the first two bytes of its slot,
// the rest of the slot zero.
inline DrvPoint point(int32_t x, int32_t y) {
  DrvPoint p{};
  p.x = static_cast<int16_t>(x);
  p.y = static_cast<int16_t>(y);
  return p;
}

// A colour index, width or marker-size record: the value in the first 16-bit field.
inline DrvColorRecord valueRecord(int32_t value) {
  DrvColorRecord r{};
  r.value = static_cast<int16_t>(value);
  return r;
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
