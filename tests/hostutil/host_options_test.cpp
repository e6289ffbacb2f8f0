/*
 * Checks the options a host program sets for the filter and the replaceable memory functions
 * behind SYSNativeAlloc and its companions. Options are written through UTSetGlobalOption or
 * UTSetTempDirectory and read back with a buffer and a size that goes both ways. All of this is
 * state of the whole process, so the fixture resets the options after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "im_gem2/hostutil.h"

namespace {

class HostOptions : public testing::Test {
 protected:
  void TearDown() override { UTResetOptions(); }
};

TEST_F(HostOptions, NothingIsPublishedByDefault) {
  UTResetOptions();
  unsigned char value[8];
  uint32_t size = sizeof value;
  EXPECT_NE(UTGetGlobalOption(UT_OPTION_STREAM_OPENER, value, &size), 0);
  EXPECT_EQ(UTGetGlobalOptionSet(), nullptr);
  EXPECT_NE(UTGetOption(nullptr, UT_OPTION_TEMP_DIRECTORY, value, &size), 0);
}

TEST_F(HostOptions, GlobalOptionComesBackWithItsSize) {
  void *procedure = reinterpret_cast<void *>(0xABCDEF);
  ASSERT_EQ(UTSetGlobalOption(UT_OPTION_STREAM_OPENER, &procedure, sizeof procedure), 0);
  void *read = nullptr;
  // On entry the size is the buffer's capacity, on return the option's full size.
  uint32_t size = 8;
  EXPECT_EQ(UTGetGlobalOption(UT_OPTION_STREAM_OPENER, &read, &size), 0);
  EXPECT_EQ(read, procedure);
  EXPECT_EQ(size, 8u);

  uint32_t small = 2;  // a short buffer gets the first bytes and learns the full size
  unsigned char part[8] = {};
  EXPECT_EQ(UTGetGlobalOption(UT_OPTION_STREAM_OPENER, part, &small), 0);
  EXPECT_EQ(small, 8u);
  // The bytes of 0xABCDEF lie in memory as EF CD AB on a little-endian machine. With room for two,
  // the third must still be 0 and not AB.
  EXPECT_EQ(part[2], 0);

  // Setting a null value of size 0 removes the option, so the next read reports failure.
  UTSetGlobalOption(UT_OPTION_STREAM_OPENER, nullptr, 0);
  EXPECT_NE(UTGetGlobalOption(UT_OPTION_STREAM_OPENER, &read, &size), 0);
}

TEST_F(HostOptions, TempDirectoryLivesInTheGlobalSet) {
  ASSERT_EQ(UTSetTempDirectory("/var/tmp/host"), 0);
  void *set = UTGetGlobalOptionSet();
  ASSERT_NE(set, nullptr);
  char value[UT_OPTION_TEMP_DIRECTORY_SIZE];
  uint32_t size = sizeof value;
  ASSERT_EQ(UTGetOption(set, UT_OPTION_TEMP_DIRECTORY, value, &size), 0);
  EXPECT_EQ(size, 264u);
  // The text starts after the first 8 bytes of the value, which leaves 264 - 8 = 256 for the path.
  EXPECT_STREQ(value + 8, "/var/tmp/host");

  // Withdrawing the set only hides it: once published again, the directory set before is still
  // there.
  UTPublishGlobalOptionSet(0);
  EXPECT_EQ(UTGetGlobalOptionSet(), nullptr);
  UTPublishGlobalOptionSet(1);
  EXPECT_EQ(UTGetOption(UTGetGlobalOptionSet(), UT_OPTION_TEMP_DIRECTORY, value, &size), 0);
}

// Counts calls of the replacement free function; it must stay 0.
int failingFrees = 0;
void *refuseAlloc(uint32_t) { return nullptr; }
void *sameLock(void *block) { return block; }
int32_t okUnlock(void *) { return 0; }
int32_t countFree(void *) {
  ++failingFrees;
  return 0;
}

TEST_F(HostOptions, NativeMemoryCanBeReplacedAndRestored) {
  void *block = SYSNativeAlloc(264);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(SYSNativeLock(block), block);
  EXPECT_EQ(SYSNativeUnlock(block), 0);
  EXPECT_EQ(SYSNativeFree(block), 0);

  UTSetNativeMemory(refuseAlloc, sameLock, okUnlock, countFree);
  EXPECT_EQ(SYSNativeAlloc(264), nullptr);
  // Four null pointers bring the built-in functions back. The block allocated next must therefore
  // be released by the built-in free, which the count of 0 confirms.
  UTSetNativeMemory(nullptr, nullptr, nullptr, nullptr);
  block = SYSNativeAlloc(16);
  EXPECT_NE(block, nullptr);
  SYSNativeFree(block);
  EXPECT_EQ(failingFrees, 0);
}

}  // namespace
