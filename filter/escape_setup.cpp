// Escapes: the host hands its stream procedure and options into an instance.
#include <cstddef>
#include <cstring>

#include "im_gem2/filter.h"

namespace {

constexpr int32_t kStreamProcedureEscape = 81;
constexpr int32_t kOptionsEscape = 82;
constexpr int32_t kEscapeValueSize = 8;
constexpr int32_t kSaveBlockEscape = 43;     // the hook fills the stand-in block
constexpr int32_t kRestoreBlockEscape = 42;  // the hook takes the stand-in block back

// What escapes 81 and 82 write: the instance's stream-procedure field and option area, or a
// block standing in for them.
struct EscapeTarget {
  void **hostStreamProc;
  uint8_t *options;
};

// The fields of the instance, laid out as they follow each other in it.
struct StandInBlock {
  void *hostStreamProc;
  uint8_t options[IMG_OPTIONS_SIZE];
};

}  // namespace

extern "C" {

int32_t EscapeSetup(void *, int32_t, int32_t, void *, void *, void *) { return 0; }

int32_t xEscapeSetup(void *handle, int32_t code, int32_t size, void *in, void *out, void *extra) {
  if (handle == nullptr) return 0;
  auto *instance = static_cast<FilterInstance *>(GlobalLock(handle));
  if (instance == nullptr) return 0;
  // Only a block that holds a whole record can carry the marker that says it is an instance.
  const bool isInstance =
      GlobalSize(handle) >= sizeof(FilterInstance) && instance->setupMarker == IMG_SETUP_MARKER;
  StandInBlock block{};
  EscapeTarget target{&instance->hostStreamProc, instance->options};
  if (!isInstance) {
    target = {&block.hostStreamProc, block.options};
    EscapeSetup(handle, kSaveBlockEscape, GetOptionsSize(), nullptr, &block, nullptr);
  }
  if (code == kStreamProcedureEscape || code == kOptionsEscape) {
    if (size == kEscapeValueSize) {
      if (code == kStreamProcedureEscape) *target.hostStreamProc = in;
      else if (in != nullptr) std::memcpy(target.options, in, kEscapeValueSize);
    }
  } else {
    EscapeSetup(handle, code, size, in, out, extra);
  }
  if (!isInstance) EscapeSetup(handle, kRestoreBlockEscape, GetOptionsSize(), &block, nullptr, nullptr);
  GlobalUnlock(handle);
  return 0;
}

}  // extern "C"
