// A stream's data format, and storing integers in a given byte order.
#include <cstdint>

#include "im_gem2/tavio.h"
#include "tavio/stream_record.h"

using namespace tavio;

extern "C" {

// The getter and setter copy two 16-bit codes out of and into the stream record. The two store
// functions never consult those codes: the caller chooses the byte order by choosing the function.
int32_t tavGetDataFormat(void *stream, uint16_t *byteOrder, uint16_t *floatFormat) {
  if (stream == nullptr) return 0;
  const StreamRecord &r = *recordOf(stream);
  if (byteOrder != nullptr) *byteOrder = r.byteOrder;
  if (floatFormat != nullptr) *floatFormat = r.floatFormat;
  return 0;
}

int32_t tavSetDataFormat(void *stream, int32_t byteOrder, int32_t floatFormat) {
  if (stream == nullptr) return 0;
  StreamRecord &r = *recordOf(stream);
  r.byteOrder = static_cast<uint16_t>(byteOrder);
  r.floatFormat = static_cast<uint16_t>(floatFormat);
  return 0;
}

void tavNativeToLE(void *destination, uint32_t value, int32_t n) {
  auto *bytes = static_cast<unsigned char *>(destination);
  // Lowest byte first, so 0x1234 with n = 2 gives 34 12. Bytes past the fourth are zeroed, because
  // shifting a 32-bit value by 32 is undefined.
  for (int32_t i = 0; i < n; ++i) bytes[i] = i < 4 ? static_cast<unsigned char>(value >> (8 * i)) : 0;
}

void tavNativeToBE(void *destination, uint32_t value, int32_t n) {
  auto *bytes = static_cast<unsigned char *>(destination);
  for (int32_t i = 0; i < n; ++i) bytes[n - 1 - i] = i < 4 ? static_cast<unsigned char>(value >> (8 * i)) : 0;
}

}  // extern "C"
