// Opening the metafile from one of its three sources, raw reads and skips.
#include "gem/stream_moves.h"
#include "im_gem2/gem.h"
#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"

extern "C" {

// Tries the host callback first, then the memory block if no file name is set, then the named
// file.
void *gem_open(GemState *state, int32_t mode) {
  if (state == nullptr) return nullptr;
  // gem_close also runs after a failed open and unlocks whenever this is set, so it starts out
  // null.
  state->inputMemoryData = nullptr;
  FilterInstance *instance = state->instance;
  if (instance == nullptr) return nullptr;
  const auto flags = static_cast<uint32_t>(mode);

  // The host serves the input itself.
  if (instance->hostStreamProc != nullptr) {
    OpenDescriptor descriptor{};
    descriptor.source = instance->interpret != nullptr
                            ? reinterpret_cast<void *>(instance->interpret->hostStreamContext)
                            : nullptr;
    descriptor.callback = reinterpret_cast<StreamCallback>(instance->hostStreamProc);
    return tavOpen(instance->inputFileName, &descriptor, flags);
  }

  // The whole input in a memory block: its bytes, one end-marker byte 0xFF, then zeros.
  if (state->inputMemory != nullptr && instance->inputFileName[0] == '\0') {
    state->inputMemoryData = GlobalLock(state->inputMemory);
    if (state->inputMemoryData == nullptr) return nullptr;
    OpenDescriptor descriptor{};
    // The source is the address of the state's pointer, not of the block itself.
    descriptor.source = &state->inputMemoryData;
    descriptor.size = GlobalSize(state->inputMemory);
    void *stream = tavOpen(nullptr, &descriptor, flags);
    if (stream == nullptr) {
      // Clearing the pointer with the unlock keeps the later gem_close from unlocking a second
      // time.
      GlobalUnlock(state->inputMemory);
      state->inputMemoryData = nullptr;
    }
    return stream;
  }

  return tavOpen(instance->inputFileName, nullptr, flags);
}

int gem_close(GemState *state) {
  if (state == nullptr) return 0;
  int result = 0;
  if (state->stream != nullptr) result = tavClose(state->stream);
  state->stream = nullptr;
  // The block stays locked until the stream over it is closed.
  if (state->inputMemoryData != nullptr) {
    GlobalUnlock(state->inputMemory);
    state->inputMemoryData = nullptr;
  }
  return result;
}

// A short read counts as failure: 3 bytes out of 4 gives 1.
int gem_read(void *stream, void *buffer, int32_t count) {
  return tavRead(stream, buffer, count) == count ? 0 : 1;
}

// The count can be negative: for a header length of 14, get_header passes 2 * 14 - 30 = -2.
int gem_skipdata(void *stream, int32_t count) { return img::gem::skipStream(stream, count) ? 0 : 1; }

}  // extern "C"
