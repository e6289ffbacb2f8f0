// Typed values between the stream's byte order and the machine's, shared by the typed calls
// and the structure reader. Values are assembled from their bytes, or loaded whole and swapped
// where the two orders differ, so no result depends on the machine's own byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "im_gem2/tavio.h"
#include "tavio/stream_record.h"

namespace tavio {

template <typename Unsigned>
inline Unsigned assemble(const unsigned char *bytes, bool bigEndian) {
  Unsigned value = 0;
  constexpr size_t width = sizeof(Unsigned);
  for (size_t i = 0; i < width; ++i)
    value |= static_cast<Unsigned>(bytes[bigEndian ? i : width - 1 - i]) << (8 * (width - 1 - i));
  return value;
}

template <typename Unsigned>
inline void layOut(unsigned char *bytes, Unsigned value, bool bigEndian) {
  constexpr size_t width = sizeof(Unsigned);
  for (size_t i = 0; i < width; ++i) bytes[bigEndian ? width - 1 - i : i] = static_cast<unsigned char>(value >> (8 * i));
}

// The value whose bytes lie at `bytes` in the given order: loaded whole and swapped when that
// order is not the machine's, which gives what assemble gives in one load.
template <typename Unsigned, bool BigEndian>
inline Unsigned loadInOrder(const unsigned char *bytes) {
  Unsigned value;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (BigEndian != (std::endian::native == std::endian::big)) {
    if constexpr (sizeof(Unsigned) == 2) value = __builtin_bswap16(value);
    if constexpr (sizeof(Unsigned) == 4) value = __builtin_bswap32(value);
    if constexpr (sizeof(Unsigned) == 8) value = __builtin_bswap64(value);
  }
  return value;
}

template <typename Unsigned, bool BigEndian>
inline void convertInOrder(unsigned char *to, const unsigned char *from, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const Unsigned value = loadInOrder<Unsigned, BigEndian>(from + i * sizeof(Unsigned));
    std::memcpy(to + i * sizeof(Unsigned), &value, sizeof value);
  }
}

// The byte order is decided once per run of values, so each loop compiles to plain loads.
template <typename Unsigned>
inline void convertFrom(unsigned char *to, const unsigned char *from, uint32_t count, bool bigEndian) {
  if (bigEndian)
    convertInOrder<Unsigned, true>(to, from, count);
  else
    convertInOrder<Unsigned, false>(to, from, count);
}

// Reads count values of Unsigned's width and converts them. Values already in the buffer are
// converted straight from it; otherwise one read brings them and they are converted in place.
// False when fewer bytes came (the destination then holds them unconverted), count is 0 or
// the byte count would not fit 32 bits.
template <typename Unsigned>
[[gnu::always_inline]] inline bool readValues(void *stream, void *destination, uint32_t count) {
  constexpr uint64_t width = sizeof(Unsigned);
  if (stream == nullptr || count == 0 || uint64_t{count} * width > INT32_MAX) return false;
  StreamRecord &r = *recordOf(stream);
  const bool bigEndian = r.byteOrder == TAV_ORDER_BIG_ENDIAN;
  const auto bytes = static_cast<int32_t>(count * width);
  auto *to = static_cast<unsigned char *>(destination);
  if (isBuffered(r, true) && bufferedBytesAhead(r) >= bytes) {
    convertFrom<Unsigned>(to, bufferBytes(r) + r.pos, count, bigEndian);
    r.pos += bytes;
    return true;
  }
  if (readBytes(stream, destination, bytes) != bytes) return false;
  convertFrom<Unsigned>(to, to, count, bigEndian);
  return true;
}

// tavReadFloat: 32-bit reals, from 16.16 fixed point when the stream says so.
inline bool readFloats(void *stream, void *destination, uint32_t count) {
  if (!readValues<uint32_t>(stream, destination, count)) return false;
  if (recordOf(stream)->floatFormat == TAV_FLOAT_FIXED_16_16) {
    auto *cursor = static_cast<unsigned char *>(destination);
    for (uint32_t i = 0; i < count; ++i, cursor += 4) {
      int32_t fixed;
      std::memcpy(&fixed, cursor, 4);
      const auto real = static_cast<float>(static_cast<double>(fixed) / 65536.0);
      std::memcpy(cursor, &real, 4);
    }
  }
  return true;
}

}  // namespace tavio
