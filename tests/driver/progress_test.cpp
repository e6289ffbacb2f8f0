// The input's length and the percentage read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"
#include "tests/driver/test_driver.h"

namespace {

using img::test::makeInstance;

TEST(Progress, MeasuresTheInputAndKeepsItsPosition) {
  img::test::TempDir dir;
  std::string path = dir.file("input.gem");
  img::test::writeFile(path, std::string(200, 'x'));
  void *stream = tavOpen(path.data(), nullptr, TAV_OPEN_READ);
  ASSERT_NE(stream, nullptr);
  auto instance = makeInstance(nullptr, nullptr);

  // Starts away from 0 so that a measurement which failed to restore the position would show.
  ASSERT_EQ(tavSeek(stream, 50, 0), 50);
  EXPECT_EQ(Get_File_Size_Tavio(stream, instance.get()), 200);
  EXPECT_EQ(instance->inputSize, 200);
  // Origin 1 with offset 0 moves nothing and yields the current position.
  EXPECT_EQ(tavSeek(stream, 0, 1), 50);

  struct Case {
    int32_t position, inputSize, percent;
  };
  // The division truncates: 199 * 100 / 200 is 99.5 and gives 99, so 100 appears only at the end.
  // A size of 0 or below counts as finished, which also avoids dividing by zero.
  for (const Case c : {Case{50, 200, 25}, Case{199, 200, 99}, Case{200, 200, 100},
                       Case{0, 200, 0}, Case{7, 0, 100}, Case{7, -1, 100}}) {
    ASSERT_EQ(tavSeek(stream, c.position, 0), c.position);
    // The file stays 200 bytes long, so the percentage must come from this stored size and not
    // from a new measurement.
    instance->inputSize = c.inputSize;
    Get_Percent_Tavio(stream, instance.get());
    EXPECT_EQ(instance->percentDone, c.percent) << c.position << " of " << c.inputSize;
  }
  tavClose(stream);

  EXPECT_EQ(FileLengthTavio(nullptr), -1);
}

TEST(Progress, AnEmptyInputIsAllRead) {
  img::test::TempDir dir;
  std::string path = dir.file("empty.gem");
  img::test::writeFile(path, "");
  void *stream = tavOpen(path.data(), nullptr, TAV_OPEN_READ);
  ASSERT_NE(stream, nullptr);
  auto instance = makeInstance(nullptr, nullptr);
  EXPECT_EQ(Get_File_Size_Tavio(stream, instance.get()), 0);
  Get_Percent_Tavio(stream, instance.get());
  EXPECT_EQ(instance->percentDone, 100);
  tavClose(stream);
}

TEST(Progress, LargeInputsNeedNoOverflowingProduct) {
  // 2^31 - 1 bytes cannot be made here; the arithmetic is checked through a stream position
  // whose product with 100 passes 32 bits.
  img::test::TempDir dir;
  std::string path = dir.file("sparse.gem");
  {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Writing one byte at offset 39,999,999 gives the file its full length without writing the
    // bytes before it.
    ASSERT_EQ(std::fseek(file, 40'000'000 - 1, SEEK_SET), 0);
    std::fputc(0, file);
    // Closing flushes the byte, so the length is in place before the stream is opened for reading.
    std::fclose(file);
  }
  void *stream = tavOpen(path.data(), nullptr, TAV_OPEN_READ);
  ASSERT_NE(stream, nullptr);
  auto instance = makeInstance(nullptr, nullptr);
  EXPECT_EQ(Get_File_Size_Tavio(stream, instance.get()), 40'000'000);
  // 30,000,000 * 100 is 3,000,000,000, above the signed 32-bit limit of 2,147,483,647, yet the
  // result must still be 75.
  ASSERT_EQ(tavSeek(stream, 30'000'000, 0), 30'000'000);
  Get_Percent_Tavio(stream, instance.get());
  EXPECT_EQ(instance->percentDone, 75);
  tavClose(stream);
}

}  // namespace
