// Reports to the host through the driver bridge's status protocol; their answers are not used.
#pragma once

#include <cstdint>

#include "im_gem2/driver.h"
#include "im_gem2/filter.h"

namespace img::gem {

// Result and report codes of the interpreter.
enum Code : int {
  kOk = 0,
  kSkipFailed = 1,
  kCannotOpenInput = 7,
  kCannotRead = 14,
  kVerticesCut = 23,
  kNoMemory = 27,
  kCancelled = 61,
  kBadCount = 1281,
  kBadHeaderOrPrimitive = -23,
  kUnhandledOpcode = -24,
};

// An error report (kind 3) with ten zero message arguments.
inline void reportError(FilterInstance *instance, int32_t code) {
  constexpr int64_t z = 0;
  tavgen_error(instance, code, z, z, z, z, z, z, z, z, z, z);
}

// A message (kind 1) with ten zero message arguments.
inline void reportMessage(FilterInstance *instance, int32_t code) {
  constexpr int64_t z = 0;
  message(instance, code, z, z, z, z, z, z, z, z, z, z);
}

}  // namespace img::gem
