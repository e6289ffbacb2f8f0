// Native memory of the default host utility library: the C heap, or procedures a host or a
// test installs in its place.
#include <cstdlib>
#include <mutex>

#include "im_gem2/hostutil.h"

namespace {

// Blocks start zero-filled, and a size of 0 still gets one byte, so null means failure.
void *heapAlloc(uint32_t size) { return std::calloc(1, size == 0 ? 1 : size); }
void *heapLock(void *block) { return block; }
int32_t heapUnlock(void *) { return 0; }
int32_t heapFree(void *block) {
  std::free(block);
  return 0;
}

struct NativeMemory {
  SYSNativeAllocProc alloc = heapAlloc;
  SYSNativeLockProc lock = heapLock;
  SYSNativeUnlockProc unlock = heapUnlock;
  SYSNativeFreeProc release = heapFree;
};

std::mutex tableLock;
NativeMemory table;

// Hands out a copy, so the chosen procedure runs after the lock is released and may itself call
// back into these functions.
NativeMemory current() {
  std::lock_guard guard(tableLock);
  return table;
}

}  // namespace

extern "C" {

void *SYSNativeAlloc(uint32_t size) { return current().alloc(size); }
void *SYSNativeLock(void *block) { return block == nullptr ? nullptr : current().lock(block); }
int32_t SYSNativeUnlock(void *block) { return block == nullptr ? -1 : current().unlock(block); }
int32_t SYSNativeFree(void *block) { return block == nullptr ? -1 : current().release(block); }

// All four procedures are replaced together; a single null restores the heap for all, so
// allocation and release stay paired. Release blocks before switching, since SYSNativeFree uses
// the procedure in force at that moment.
void UTSetNativeMemory(SYSNativeAllocProc alloc, SYSNativeLockProc lock, SYSNativeUnlockProc unlock,
                       SYSNativeFreeProc release) {
  std::lock_guard guard(tableLock);
  if (alloc == nullptr || lock == nullptr || unlock == nullptr || release == nullptr)
    table = NativeMemory{};
  else
    table = NativeMemory{alloc, lock, unlock, release};
}

}  // extern "C"
