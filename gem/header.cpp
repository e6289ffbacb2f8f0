// The metafile header: its marker, the move to the first record, the picture extent, the
// direction of the y axis and the resolution.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gem/driver_ops.h"
#include "im_gem2/driver.h"
#include "im_gem2/gem.h"
#include "im_gem2/tavio.h"

namespace {

constexpr int kHeadBytes = 4;      // marker and header length, read raw
constexpr int kHeaderBytes = 30;   // what the reader takes in all
constexpr int kMissingMarker = 1;
constexpr uint16_t kYDown = 2;
constexpr double kTenthsOfMmPerInch = 254.0;

// The header after its first four bytes, as "2C12S" lays it out in memory.
struct HeaderBody {
  uint8_t version[2];
  int16_t coordinateFlag;
  int16_t boxMinX, boxMinY, boxMaxX, boxMaxY;
  int16_t pageWidth, pageHeight;  // tenths of a millimetre
  int16_t windowX1, windowY1, windowX2, windowY2;
  int16_t extra;
};
static_assert(sizeof(HeaderBody) == 26);

// Metafile units per inch, or 0 when the page size gives no usable scale (a dimension of 0,
// or a value that does not fit a positive 16-bit number).
int16_t unitsPerInch(const HeaderBody &h) {
  if (h.pageWidth == 0 || h.pageHeight == 0) return 0;
  const double ux = (kTenthsOfMmPerInch / h.pageWidth) * std::abs(int32_t{h.windowX1} - h.windowX2);
  const double uy = (kTenthsOfMmPerInch / h.pageHeight) * std::abs(int32_t{h.windowY1} - h.windowY2);
  const double units = std::trunc(std::min(ux, uy));
  if (!(units >= 1.0 && units <= INT16_MAX)) return 0;
  return static_cast<int16_t>(units);
}

}  // namespace

extern "C" int get_header(GemState *state, DrvPoint extent[2]) {
  using namespace img::gem;
  uint8_t head[kHeadBytes] = {};
  if (tavRead(state->stream, head, kHeadBytes) != kHeadBytes) {
    IMG_TAVGEN_ERROR(state->instance, IMG_RESULT_READ_FAILED);
    return IMG_RESULT_READ_FAILED;
  }
  if (head[0] != 0xFF || head[1] != 0xFF) return kMissingMarker;

  HeaderBody h{};
  if (tavReadStruct(state->stream, "2C12S", &h, 1) != 1) {
    IMG_TAVGEN_ERROR(state->instance, IMG_RESULT_READ_FAILED);
    return IMG_RESULT_READ_FAILED;
  }
  // The first record starts at twice the header length (its low byte), in words.
  const auto move = static_cast<int16_t>(2 * head[2] - kHeaderBytes);
  if (move != 0 && gem_skipdata(state->stream, move) != 0) {
    IMG_TAVGEN_ERROR(state->instance, IMG_RESULT_READ_FAILED);
    return IMG_RESULT_READ_FAILED;
  }

  const int16_t units = unitsPerInch(h);
  if (units != 0) state->unitsPerInch = units;

  // Writers store the box in either order, or leave it all zero: take each pair as minimum
  // and maximum, and an all-zero box as absent.
  int16_t minX = std::min(h.boxMinX, h.boxMaxX), maxX = std::max(h.boxMinX, h.boxMaxX);
  int16_t minY = std::min(h.boxMinY, h.boxMaxY), maxY = std::max(h.boxMinY, h.boxMaxY);
  if (h.boxMinX == 0 && h.boxMinY == 0 && h.boxMaxX == 0 && h.boxMaxY == 0) {
    minX = std::min(h.windowX1, h.windowX2);
    maxX = std::max(h.windowX1, h.windowX2);
    minY = std::min(h.windowY1, h.windowY2);
    maxY = std::max(h.windowY1, h.windowY2);
  }
  const int16_t x1 = std::min(h.windowX1, minX), x2 = std::max(h.windowX2, maxX);
  if (h.windowY1 <= h.windowY2) {
    extent[0] = point(x1, std::min(h.windowY1, minY));
    extent[1] = point(x2, std::max(h.windowY2, maxY));
    state->coordMode = 0;
  } else {
    extent[0] = point(x1, std::max(h.windowY2, maxY));
    extent[1] = point(x2, std::min(h.windowY1, minY));
    state->coordMode = kYDown;
  }
  return 0;
}
