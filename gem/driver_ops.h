// Driver records as the interpreter builds them, and its calls of driver operations by slot.
// A missing driver, table or slot makes a call do nothing: the driver does not offer that
// operation. No result of these calls is used.
#pragma once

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

// A record of two 8-byte slots written slot by slot: the compiler then stores each slot
// straight where the record goes, rather than assembling the record on the stack in narrower
// pieces and copying it whole, which stalls the copy.
template <typename Record>
inline Record ofSlots(uint64_t first, uint64_t second) {
  static_assert(sizeof(Record) == 16);
  Record record;
  std::memcpy(&record, &first, 8);
  std::memcpy(reinterpret_cast<unsigned char *>(&record) + 8, &second, 8);
  return record;
}

// A point record: each coordinate as a signed 16-bit value in the first two bytes of its slot,
// the rest of the slot zero.
inline DrvPoint point(int32_t x, int32_t y) { return ofSlots<DrvPoint>(slotOf(x), slotOf(y)); }

// A colour index, width or marker-size record: the value in the first 16-bit field, the rest
// zero.
inline DrvColorRecord valueRecord(int32_t value) { return ofSlots<DrvColorRecord>(slotOf(value), 0); }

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
