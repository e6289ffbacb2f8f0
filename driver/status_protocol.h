// The bridge's internal helpers for reports and driver error checks.
#pragma once

#include <cstdint>

#include "im_gem2/driver.h"

namespace img::driver {

// The class a report of `code` carries: 1, 2 or 0.
int32_t classOfCode(int32_t code);

// Reports `code` as an error to the host (kind 3, ten zero values); the answer is not used.
void reportError(FilterInstance *instance, int code);

// The error check after a driver operation: the code of a pending driver error, or 0.
int pendingErrorCode(FilterInstance *instance);

// The percentage read at `position`: 100 for an empty input and for one whose length could not
// be told (-1), as there is nothing to divide by.
inline int32_t percentRead(int64_t position, int32_t inputSize) {
  return inputSize <= 0 ? 100 : static_cast<int32_t>(position * 100 / inputSize);
}
inline void notePercentDone(FilterInstance *instance, int64_t position) {
  instance->percentDone = percentRead(position, instance->inputSize);
}

}  // namespace img::driver
