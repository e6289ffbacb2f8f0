// Arrays of 16- and 32-bit integers, 32- and 64-bit reals and bytes, converted between the
// stream's byte order and real format and the machine's. Values are assembled from their
// bytes, so the results do not depend on the machine's own byte order.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "im_gem2/tavio.h"
#include "tavio/stream_record.h"

using namespace tavio;

namespace {

struct DataFormat {
  bool bigEndian;
  bool fixedPoint;
};

DataFormat formatOf(void *stream) {
  const StreamRecord &r = *recordOf(stream);
  return {r.byteOrder == TAV_ORDER_BIG_ENDIAN, r.floatFormat == TAV_FLOAT_FIXED_16_16};
}

// Value of `width` bytes taken in the stream's order.
template <typename Unsigned>
Unsigned assemble(const unsigned char *bytes, bool bigEndian) {
  Unsigned value = 0;
  constexpr size_t width = sizeof(Unsigned);
  for (size_t i = 0; i < width; ++i)
    value |= static_cast<Unsigned>(bytes[bigEndian ? i : width - 1 - i]) << (8 * (width - 1 - i));
  return value;
}

template <typename Unsigned>
void layOut(unsigned char *bytes, Unsigned value, bool bigEndian) {
  constexpr size_t width = sizeof(Unsigned);
  for (size_t i = 0; i < width; ++i) {
    const auto byte = static_cast<unsigned char>(value >> (8 * i));
    bytes[bigEndian ? width - 1 - i : i] = byte;
  }
}

// Reads count values of Unsigned's width with one read and converts them in place. False
// when fewer bytes came, count is 0 or the byte count would not fit 32 bits.
template <typename Unsigned>
bool readValues(void *stream, void *destination, uint32_t count, bool bigEndian) {
  constexpr uint64_t width = sizeof(Unsigned);
  if (stream == nullptr || count == 0 || uint64_t{count} * width > INT32_MAX) return false;
  const auto bytes = static_cast<int32_t>(count * width);
  if (tavRead(stream, destination, bytes) != bytes) return false;
  auto *cursor = static_cast<unsigned char *>(destination);
  for (uint32_t i = 0; i < count; ++i, cursor += width) {
    const Unsigned value = assemble<Unsigned>(cursor, bigEndian);
    std::memcpy(cursor, &value, width);
  }
  return true;
}

// Writes each value with one write of its width: count, or the first failed write's result.
template <typename Value, typename Encode>
int32_t writeValues(void *stream, const void *source, uint32_t count, Encode encode) {
  if (count == 0) return 0;
  if (stream == nullptr) return 0;
  if (count > static_cast<uint32_t>(INT32_MAX)) return -1;  // the result could not tell it
  const auto *cursor = static_cast<const unsigned char *>(source);
  for (uint32_t i = 0; i < count; ++i, cursor += sizeof(Value)) {
    Value value;
    std::memcpy(&value, cursor, sizeof value);
    unsigned char staged[8];
    const int32_t width = encode(staged, value);
    const int32_t r = tavWrite(stream, staged, width);
    if (r <= 0) return r;
  }
  return static_cast<int32_t>(count);
}

// 16.16 fixed point: the value times 65536, truncated toward zero, as a signed 32-bit
// number; out of range saturates, NaN is 0.
uint32_t toFixed(float value) {
  const double scaled = std::trunc(static_cast<double>(value) * 65536.0);
  if (!(scaled == scaled)) return 0;
  if (scaled >= 2147483647.0) return 0x7FFFFFFFu;
  if (scaled <= -2147483648.0) return 0x80000000u;
  return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

}  // namespace

extern "C" {

int32_t tavReadChar(void *stream, void *destination, uint32_t count) {
  if (count > static_cast<uint32_t>(INT32_MAX)) return -1;
  return tavRead(stream, destination, static_cast<int32_t>(count));
}

int32_t tavReadShort(void *stream, void *destination, uint32_t count) {
  if (stream == nullptr) return 0;
  return readValues<uint16_t>(stream, destination, count, formatOf(stream).bigEndian) ? static_cast<int32_t>(count) : 0;
}

int32_t tavReadLong(void *stream, void *destination, uint32_t count) {
  if (stream == nullptr) return 0;
  return readValues<uint32_t>(stream, destination, count, formatOf(stream).bigEndian) ? static_cast<int32_t>(count) : 0;
}

int32_t tavReadFloat(void *stream, void *destination, uint32_t count) {
  if (stream == nullptr) return 0;
  const DataFormat format = formatOf(stream);
  if (!readValues<uint32_t>(stream, destination, count, format.bigEndian)) return 0;
  if (format.fixedPoint) {
    auto *cursor = static_cast<unsigned char *>(destination);
    for (uint32_t i = 0; i < count; ++i, cursor += 4) {
      int32_t fixed;
      std::memcpy(&fixed, cursor, 4);
      const auto real = static_cast<float>(static_cast<double>(fixed) / 65536.0);
      std::memcpy(cursor, &real, 4);
    }
  }
  return static_cast<int32_t>(count);
}

int32_t tavReadDouble(void *stream, void *destination, uint32_t count) {
  if (stream == nullptr) return 0;
  return readValues<uint64_t>(stream, destination, count, formatOf(stream).bigEndian) ? static_cast<int32_t>(count) : 0;
}

int32_t tavWriteChar(void *stream, const void *source, uint32_t count) {
  if (count > static_cast<uint32_t>(INT32_MAX)) return -1;
  return tavWrite(stream, source, static_cast<int32_t>(count));
}

int32_t tavWriteShort(void *stream, const void *source, uint32_t count) {
  const bool big = stream != nullptr && formatOf(stream).bigEndian;
  return writeValues<uint16_t>(stream, source, count, [big](unsigned char *staged, uint16_t v) {
    layOut(staged, v, big);
    return 2;
  });
}

int32_t tavWriteLong(void *stream, const void *source, uint32_t count) {
  const bool big = stream != nullptr && formatOf(stream).bigEndian;
  return writeValues<uint32_t>(stream, source, count, [big](unsigned char *staged, uint32_t v) {
    layOut(staged, v, big);
    return 4;
  });
}

int32_t tavWriteFloat(void *stream, const void *source, uint32_t count) {
  const DataFormat format = stream != nullptr ? formatOf(stream) : DataFormat{false, false};
  return writeValues<float>(stream, source, count, [format](unsigned char *staged, float v) {
    uint32_t bits;
    if (format.fixedPoint) {
      bits = toFixed(v);
    } else {
      std::memcpy(&bits, &v, 4);
    }
    layOut(staged, bits, format.bigEndian);
    return 4;
  });
}

int32_t tavWriteDouble(void *stream, const void *source, uint32_t count) {
  const bool big = stream != nullptr && formatOf(stream).bigEndian;
  return writeValues<double>(stream, source, count, [big](unsigned char *staged, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    layOut(staged, bits, big);
    return 8;
  });
}

}  // extern "C"
