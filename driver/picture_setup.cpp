// Picture-wide settings: background colour, colour table and viewport.
#include <cstdint>
#include <cstring>

#include "im_gem2/driver_call.h"
#include "driver/status_protocol.h"
#include "im_gem2/driver.h"
#include "im_gem2/tavio.h"

namespace {

using img::driver::call;

drvrgb colorOf(const uint8_t *rgb) { return drvrgb{rgb[0], rgb[1], rgb[2]}; }

}  // namespace

extern "C" {

int SetBackgroundColor(FilterInstance *instance, const uint8_t *rgb) {
  if (rgb == nullptr) return 0;
  const drvrgb color = colorOf(rgb);
  call<DRV_BACKGROUND_COLOR>(instance, &color);
  return 0;
}

int SetColorTable(FilterInstance *instance, uint16_t start, int16_t count, const uint8_t *rgb) {
  // A negative count is an empty table: there is nothing to send.
  if (count <= 0 || rgb == nullptr) return 0;
  auto *colors = static_cast<drvrgb *>(memalloc(static_cast<uint32_t>(count) * sizeof(drvrgb)));
  if (colors == nullptr) {
    img::driver::reportError(instance, IMG_RESULT_NO_MEMORY);
    return IMG_RESULT_NO_MEMORY;
  }
  for (int i = 0; i < count; ++i) colors[i] = colorOf(rgb + 3 * i);
  call<DRV_COLOR_TABLE>(instance, static_cast<int32_t>(start), static_cast<int32_t>(count),
                        static_cast<const drvrgb *>(colors));
  void *block = colors;
  if_free(&block);
  return 0;
}

int SetViewport(FilterInstance *instance, int32_t wide, const DrvPoint extent[2], uint16_t mode) {
  DrvPoint rect[2] = {};
  if (extent != nullptr) {
    if (wide != 0) {
      std::memcpy(rect, extent, sizeof rect);  // all eight bytes of every slot
    } else {
      for (int i = 0; i < 2; ++i) {
        rect[i].x = extent[i].x;
        rect[i].y = extent[i].y;
      }
    }
  }
  // Mode 1 has had its scalingMode with the real factor from the caller.
  if (mode != 1) call<DRV_SCALING_MODE>(instance, static_cast<int32_t>(mode), 1.0);
  return call<DRV_DEVICE_VIEWPORT>(instance, static_cast<const DrvPoint *>(rect));
}

}  // extern "C"
