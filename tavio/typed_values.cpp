// Arrays of 16- and 32-bit integers, 32- and 64-bit reals and bytes, converted between the
// stream's byte order and real format and the machine's. Values are assembled from their
// bytes, so the results do not depend on the machine's own byte order.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "im_gem2/tavio.h"
#include "tavio/stream_record.h"
#include "tavio/typed_core.h"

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
    const int32_t r = writeBytes(stream, staged, width);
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
  return readValues<uint16_t>(stream, destination, count) ? static_cast<int32_t>(count) : 0;
}

int32_t tavReadLong(void *stream, void *destination, uint32_t count) {
  return readValues<uint32_t>(stream, destination, count) ? static_cast<int32_t>(count) : 0;
}

int32_t tavReadFloat(void *stream, void *destination, uint32_t count) {
  return readFloats(stream, destination, count) ? static_cast<int32_t>(count) : 0;
}

int32_t tavReadDouble(void *stream, void *destination, uint32_t count) {
  return readValues<uint64_t>(stream, destination, count) ? static_cast<int32_t>(count) : 0;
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
