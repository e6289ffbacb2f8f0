// Memory handles in the manner of the Windows global-memory calls. A handle is the address
// of a MemoryHandleHeader; the data follows in the same allocation at the first 8-byte
// boundary at least 32 bytes after the header's start. Memory never moves and nothing is
// counted, so locking only hands out the data's address.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "im_gem2/platform.h"

namespace {

constexpr uint32_t kMinimumDataOffset = 32;
constexpr uint32_t kDataAlignment = 8;
// Header, the widest alignment gap and rounding: ((size + 46) / 8) * 8 always covers them.
constexpr uint64_t kAllocationSlack = 46;
// A wrapper of GlobalPointerToHandle: a bare header whose data lives elsewhere.
constexpr size_t kWrapperSize = 32;

static_assert(offsetof(MemoryHandleHeader, size) == 0);
static_assert(offsetof(MemoryHandleHeader, flags) == 4);
static_assert(offsetof(MemoryHandleHeader, reserved) == 8);
static_assert(offsetof(MemoryHandleHeader, data) == 16);
static_assert(offsetof(MemoryHandleHeader, dataOffset) == 24);
static_assert(sizeof(MemoryHandleHeader) <= kWrapperSize);

MemoryHandleHeader *header(void *handle) { return static_cast<MemoryHandleHeader *>(handle); }

}  // namespace

extern "C" {

void *GlobalAlloc(uint32_t flags, uint32_t size) {
  // Computed in 64 bits: a size near 4 GB must fail, never wrap into a small block.
  const uint64_t total = (static_cast<uint64_t>(size) + kAllocationSlack) / kDataAlignment * kDataAlignment;
  void *block = total > UINT32_MAX ? nullptr : std::calloc(1, static_cast<size_t>(total));
  if (block == nullptr) {
    std::printf("GlobalAlloc function failed due to insufficient memory: needs %ld bytes memory!!\n",
                static_cast<long>(total));
    std::fflush(stdout);
    return nullptr;
  }
  auto *h = static_cast<MemoryHandleHeader *>(block);
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t data = (start + kMinimumDataOffset + kDataAlignment - 1) & ~uintptr_t{kDataAlignment - 1};
  h->size = size;
  h->flags = flags;
  h->data = reinterpret_cast<void *>(data);
  h->dataOffset = static_cast<uint8_t>(data - start);
  return block;
}

void *GlobalLock(void *handle) {
  if (handle == nullptr) return nullptr;
  MemoryHandleHeader *h = header(handle);
  const auto start = reinterpret_cast<uintptr_t>(h);
  const auto data = reinterpret_cast<uintptr_t>(h->data);
  // The back-link byte lets GlobalHandle find the header again from the data's address.
  if (data >= start && data - start <= 255 && h->dataOffset >= 1)
    reinterpret_cast<unsigned char *>(h)[h->dataOffset - 1] = static_cast<unsigned char>(data - start);
  return h->data;
}

int32_t GlobalUnlock(void *) { return 0; }

void *GlobalFree(void *handle) {
  std::free(handle);  // a wrapper's header is its whole allocation too
  return nullptr;
}

void *GlobalReAlloc(void *handle, uint32_t size, uint32_t flags) {
  void *fresh = GlobalAlloc(flags, size);
  if (fresh == nullptr) return nullptr;  // the old handle stays as it was
  if (handle != nullptr) {
    const MemoryHandleHeader *old = header(handle);
    // Sizes compare unsigned: a block above 2 GB keeps its bytes when it shrinks.
    const uint32_t copied = old->size < size ? old->size : size;
    if (copied > 0) std::memcpy(header(fresh)->data, old->data, copied);
    GlobalFree(handle);
  }
  return fresh;
}

void *GlobalHandle(void *address) {
  if (address == nullptr) return nullptr;
  auto *bytes = static_cast<unsigned char *>(address);
  return bytes - bytes[-1];
}

uint32_t GlobalSize(void *handle) { return handle == nullptr ? 0 : header(handle)->size; }

void *GlobalPointerToHandle(void *address, uint32_t size) {
  auto *h = static_cast<MemoryHandleHeader *>(std::calloc(1, kWrapperSize));
  if (h == nullptr) return nullptr;
  h->size = size;
  h->data = address;
  h->dataOffset = static_cast<uint8_t>(kWrapperSize);
  return h;
}

uint32_t GlobalCompact(uint32_t n) { return n == 0 ? 65536u : n; }

}  // extern "C"
