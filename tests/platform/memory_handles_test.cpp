/*
 * Checks memory blocks reached through handles: the layout behind a handle, resizing, failure, and
 * the wrapping of memory owned elsewhere. A handle points at a header, which the tests read
 * directly, while GlobalLock leads from handle to data and GlobalHandle from data back to handle.
 * After a successful GlobalReAlloc the tests use and free the returned handle; after a failed one
 * they go on with the old handle.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "im_gem2/platform.h"

namespace {

const MemoryHandleHeader &header(void *handle) { return *static_cast<MemoryHandleHeader *>(handle); }

bool allZero(const void *data, size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(data);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TEST(MemoryHandle, LaysOutHeaderAlignedZeroedDataAndBackLink) {
  void *handle = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, 248);
  ASSERT_NE(handle, nullptr);
  const MemoryHandleHeader &h = header(handle);
  EXPECT_EQ(h.size, 248u);
  EXPECT_EQ(h.flags, 66u);
  EXPECT_TRUE(allZero(h.reserved, sizeof h.reserved));
  // The data starts at least 32 bytes in, and up to 7 more bytes align it to 8. A handle lying 4
  // past a multiple of 8 gets offset 36, for example.
  EXPECT_GE(h.dataOffset, 32);
  EXPECT_LE(h.dataOffset, 39);
  EXPECT_EQ(h.data, static_cast<char *>(handle) + h.dataOffset);

  auto *data = static_cast<unsigned char *>(GlobalLock(handle));
  EXPECT_EQ(data, h.data);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 8, 0u);
  EXPECT_TRUE(allZero(data, 248));
  EXPECT_EQ(data[-1], h.dataOffset) << "the back-link byte holds the distance to the header";
  EXPECT_EQ(GlobalHandle(data), handle);
  EXPECT_EQ(GlobalSize(handle), 248u);

  EXPECT_EQ(GlobalLock(handle), data) << "locking twice gives the same address";
  // Two locks are matched by two unlocks, and both return 0, so the result does not tell whether a
  // lock is left.
  EXPECT_EQ(GlobalUnlock(handle), 0);
  EXPECT_EQ(GlobalUnlock(handle), 0);
  EXPECT_EQ(GlobalFree(handle), nullptr);
}

TEST(MemoryHandle, AllocatesEmptyBlocks) {
  void *handle = GlobalAlloc(0, 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(GlobalSize(handle), 0u);
  // An empty block still locks to a real address, which keeps null free to mean failure.
  EXPECT_NE(GlobalLock(handle), nullptr);
  GlobalFree(handle);
}

TEST(MemoryHandle, NullHandlesAreHarmless) {
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalHandle(nullptr), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalUnlock(nullptr), 0);
}

TEST(MemoryHandle, ReAllocKeepsContentsBothWays) {
  void *handle = GlobalAlloc(66, 16);
  std::memcpy(GlobalLock(handle), "0123456789abcdef", 16);

  void *grown = GlobalReAlloc(handle, 40, 0);
  ASSERT_NE(grown, nullptr);
  auto *bytes = static_cast<char *>(GlobalLock(grown));
  EXPECT_EQ(GlobalSize(grown), 40u);
  EXPECT_EQ(std::string(bytes, 16), "0123456789abcdef");
  // The added 24 bytes must be zero even though this call passes flags 0.
  EXPECT_TRUE(allZero(bytes + 16, 24)) << "the new part is zero";
  EXPECT_EQ(GlobalHandle(bytes), grown);

  void *shrunk = GlobalReAlloc(grown, 4, 0);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(GlobalSize(shrunk), 4u);
  EXPECT_EQ(std::string(static_cast<char *>(GlobalLock(shrunk)), 4), "0123");
  GlobalFree(shrunk);
}

TEST(MemoryHandle, ReAllocOfNullAllocates) {
  void *handle = GlobalReAlloc(nullptr, 8, 66);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(allZero(GlobalLock(handle), 8));
  GlobalFree(handle);
}

// A size whose rounded allocation does not fit 32 bits fails like exhausted memory, and the
// message names the byte count computed without wrapping.
TEST(MemoryHandle, HugeSizeFailsWithTheUnwrappedByteCount) {
  // The size is rounded up to a multiple of 8 and 40 is added. 0xFFFFFFD2 is 4294967250, rounds to
  // 4294967256 and needs 4294967296, exactly one more than 32 bits can hold.
  struct Case {
    uint32_t size;
    const char *needed;
  };
  for (const Case c : {Case{0xFFFFFFFFu, "4294967336"}, Case{0xFFFFFFF0u, "4294967320"},
                       Case{0xFFFFFFD2u, "4294967296"}}) {
    testing::internal::CaptureStdout();
    void *handle = GlobalAlloc(66, c.size);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(printed, std::string("GlobalAlloc function failed due to insufficient memory: needs ") +
                           c.needed + " bytes memory!!\n");
  }
}

TEST(MemoryHandle, FailedReAllocKeepsTheOldHandle) {
  void *handle = GlobalAlloc(66, 8);
  // The 8 bytes are seven characters and the terminating zero, so the block can be compared as a C
  // string later.
  std::memcpy(GlobalLock(handle), "keepme!", 8);
  testing::internal::CaptureStdout();
  EXPECT_EQ(GlobalReAlloc(handle, 0xFFFFFFFFu, 0), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(static_cast<char *>(GlobalLock(handle)), "keepme!");
  EXPECT_EQ(GlobalSize(handle), 8u);
  GlobalFree(handle);
}

TEST(MemoryHandle, PointerWrapperLeavesTheCallersMemoryAlone) {
  std::vector<unsigned char> memory(64, 0xAA);
  void *handle = GlobalPointerToHandle(memory.data(), 64);
  ASSERT_NE(handle, nullptr);
  // The data lies outside the wrapper, so the offset keeps its fixed 32 and the address has to
  // come from GlobalLock.
  EXPECT_EQ(header(handle).dataOffset, 32);
  EXPECT_EQ(GlobalLock(handle), memory.data());
  EXPECT_EQ(GlobalSize(handle), 64u);
  for (unsigned char byte : memory) ASSERT_EQ(byte, 0xAA) << "locking writes nothing into the memory";

  memory[0] = 'x';
  // Resizing a wrapper gives a block with its own copy of the contents, here cut to the first 2
  // bytes.
  void *copy = GlobalReAlloc(GlobalPointerToHandle(memory.data(), 64), 2, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(GlobalLock(copy))[0], 'x');
  GlobalFree(copy);

  GlobalFree(handle);  // releases the wrapper only; the vector still owns its memory
  EXPECT_EQ(memory[1], 0xAA);
}

TEST(MemoryHandle, CompactReportsWithoutFreeing) {
  EXPECT_EQ(GlobalCompact(0), 65536u);
  EXPECT_EQ(GlobalCompact(5), 5u);
}

}  // namespace
