// Record bodies. Every body the handlers read is a run of signed 16-bit values (the layouts
// "SS", "2S", "4S", "6S", "{2S}4S", "{2S}8S"), so one typed read of all its values takes the
// same bytes, in the stream's byte order, as the structure reader does with the layout.
#pragma once

#include <cstdint>

#include "im_gem2/tavio.h"

namespace img::gem {

// True when all `count` values came.
inline bool readValues(void *stream, int16_t *values, uint32_t count) {
  return tavReadShort(stream, values, count) == static_cast<int32_t>(count);
}

}  // namespace img::gem
