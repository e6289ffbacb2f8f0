// Blocks used by their data address rather than by their memory handle, and the holders
// built from them.
#include <algorithm>

#include "im_gem2/platform.h"
#include "im_gem2/storage.h"
#include "storage/record.h"

extern "C" {

void *tavPtrGlobalAlloc(uint32_t size) {
  if (size == 0) return nullptr;
  // The block stays locked from here until tavPtrGlobalFree, which keeps its address valid
  // although the memory is moveable.
  void *handle = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, size);
  return handle == nullptr ? nullptr : GlobalLock(handle);
}

void *tavPtrGlobalReAlloc(void *address, uint32_t size, uint32_t flags) {
  if (address == nullptr) return tavPtrGlobalAlloc(size);
  void *handle = GlobalHandle(address);
  // The lock is dropped so that the block may move; callers must replace their old address with
  // the returned one.
  GlobalUnlock(handle);
  if (size == 0) {
    GlobalFree(handle);
    return nullptr;
  }
  return GlobalLock(GlobalReAlloc(handle, size, flags | GMEM_MOVEABLE_ZEROINIT));
}

void *tavPtrGlobalFree(void *address) {
  if (address == nullptr) return nullptr;
  void *handle = GlobalHandle(address);
  if (GlobalUnlock(handle) != 0) return handle;  // still locked elsewhere: keep it
  return GlobalFree(handle);
}

void *tavPtrGlobalHandle(void *address) { return GlobalHandle(address); }

}  // extern "C"

namespace img::storage {

void *allocHolder(uint64_t bytes) {
  if (bytes > UINT32_MAX) return nullptr;
  // The holder starts zeroed, so with bytes 0 heldArray reads a null array from it.
  PtrBlock holder(tavPtrGlobalAlloc(8));
  if (!holder) return nullptr;
  if (bytes > 0) {
    void *array = tavPtrGlobalAlloc(static_cast<uint32_t>(bytes));
    if (array == nullptr) return nullptr;
    setHeldArray(holder.get(), array);
  }
  return holder.release();
}

void freeHolder(void *holder) {
  if (holder == nullptr) return;
  // The array goes first, because its address is stored in the holder.
  tavPtrGlobalFree(heldArray<void>(holder));
  tavPtrGlobalFree(holder);
}

bool resizeHeld(void *holder, uint64_t bytes) {
  // Zero is refused because tavPtrGlobalReAlloc would free the array and leave its old address in
  // the holder.
  if (holder == nullptr || bytes == 0 || bytes > UINT32_MAX) return false;
  void *fresh = tavPtrGlobalReAlloc(heldArray<void>(holder), static_cast<uint32_t>(bytes), 0);
  if (fresh == nullptr) return false;
  setHeldArray(holder, fresh);
  return true;
}

bool reserveHeld(void *holder, uint64_t bytes) {
  if (holder == nullptr || bytes == 0 || bytes > UINT32_MAX) return false;
  void *array = heldArray<void>(holder);
  const uint64_t capacity = array == nullptr ? 0 : GlobalSize(GlobalHandle(array));
  if (bytes <= capacity) return true;
  // Asking for 4608 bytes over a 4096-byte block requests 4608 + 576 = 5184, so a following
  // request for 5120 needs no copy.
  const uint64_t roomy = std::min<uint64_t>(bytes + bytes / 8, UINT32_MAX);
  // If the roomy size cannot be had, the exact size is still tried.
  return resizeHeld(holder, roomy) || resizeHeld(holder, bytes);
}

}  // namespace img::storage
