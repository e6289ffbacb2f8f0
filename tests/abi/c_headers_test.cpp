/*
 * Checks that C and C++ agree on the shared records: each size or field offset measured here must
 * equal the number img_c_layout returns from code compiled as C. An unknown selector gives 0
 * there, which no sizeof can equal.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "im_gem2.h"

// C linkage keeps the name unmangled so that it links to the C definition; the linker does not
// compare parameter types.
extern "C" size_t img_c_layout(int which);

// Selectors pair with the C switch by number alone, so a new record needs the same number on both
// sides.
TEST(CHeaders, GiveCTheSameRecordLayouts) {
  EXPECT_EQ(img_c_layout(0), sizeof(FilterInstance));
  EXPECT_EQ(img_c_layout(1), offsetof(FilterInstance, options));
  EXPECT_EQ(img_c_layout(2), sizeof(InterpretStructure));
  EXPECT_EQ(img_c_layout(3), offsetof(StatusBlock, inputMemory));
  EXPECT_EQ(img_c_layout(4), sizeof(MemoryHandleHeader));
  EXPECT_EQ(img_c_layout(5), sizeof(SharedLibRecord));
  EXPECT_EQ(img_c_layout(6), sizeof(FilterEntry));
  EXPECT_EQ(img_c_layout(7), sizeof(StreamRecord));
  EXPECT_EQ(img_c_layout(8), offsetof(StreamRecord, header));
  EXPECT_EQ(img_c_layout(9), sizeof(OpenDescriptor));
  EXPECT_EQ(img_c_layout(40), sizeof(ContainerHeader));
  EXPECT_EQ(img_c_layout(41), sizeof(DirEntry));
  EXPECT_EQ(img_c_layout(42), offsetof(DirEntry, createdTime));
  EXPECT_EQ(img_c_layout(50), sizeof(DriverHandle));
  EXPECT_EQ(img_c_layout(51), offsetof(DriverHandle, table));
  EXPECT_EQ(img_c_layout(52), sizeof(DrvPoint));
  EXPECT_EQ(img_c_layout(53), sizeof(drvError));
  EXPECT_EQ(img_c_layout(54), sizeof(DrvAlignment));
  EXPECT_EQ(img_c_layout(60), offsetof(FileInformation, itemMask));
  EXPECT_EQ(img_c_layout(70), sizeof(GemState));
  EXPECT_EQ(img_c_layout(71), offsetof(GemState, charHeight));
}
