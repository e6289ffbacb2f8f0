// Structure layouts: memory images, stream bytes and alignment of the layouts in use, gaps
// cleared or kept, unions, and the limits of the language.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "im_gem2/tavio.h"
#include "tavio/stream_fixtures.h"

using namespace img::test;

namespace {

constexpr unsigned char kUntouched = 0xEE;

// One run of a memory image: bytes taken from the stream in order, cleared gap bytes, or
// bytes left as they were.
struct Run {
  enum Kind { Stream, Zero, Kept } kind;
  size_t bytes;
};
Run S(size_t n) { return {Run::Stream, n}; }
Run Z(size_t n) { return {Run::Zero, n}; }
Run K(size_t n) { return {Run::Kept, n}; }

struct LayoutCase {
  const char *layout;
  uint32_t count;
  int32_t alignment;  // GetPadWidth of the layout
  std::vector<Run> image;
};

const LayoutCase kLayouts[] = {
    {"2C12S", 1, 2, {S(26)}},
    {"{2S}4S", 1, 2, {S(12)}},
    {"C3S", 1, 2, {S(1), K(1), S(6)}},
    {"64C1S2C3L16C1L2D2L2C", 1, 8, {S(64 + 2 + 2 + 12 + 16 + 4), Z(4), S(16 + 8 + 2), Z(6)}},
    {"64C1S2C3L16C1L2D2L2C2C", 1, 8, {S(64 + 2 + 2 + 12 + 16 + 4), Z(4), S(16 + 8 + 2 + 2), Z(4)}},
    {"8c16c5s10c8l", 1, 4, {S(76)}},
    {"8C16C5S10C8L", 1, 4, {S(76)}},
    {"1C1L", 1, 4, {S(1), Z(3), S(4)}},
    {"1L1C", 2, 4, {S(5), Z(3), S(5), Z(3)}},
    {"1L[1L]1S", 1, 4, {S(4), K(4), S(2), Z(2)}},
    {"1C(1L|2S)1S", 1, 4, {S(1), Z(3), K(4), S(2), Z(2)}},
    {"S{C}D", 1, 8, {S(2), S(1), Z(5), S(8)}},
    {"C2P3S", 1, 2, {S(1), K(1), S(6)}},  // P takes nothing, its count is ignored
};

std::string streamPattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i + 1);
  return bytes;
}

// The memory image expected from `runs` when the stream holds streamPattern.
std::string expectedImage(const std::vector<Run> &runs) {
  std::string image;
  size_t taken = 0;
  for (const Run &run : runs) {
    for (size_t i = 0; i < run.bytes; ++i) {
      if (run.kind == Run::Stream) image += static_cast<char>(++taken);
      if (run.kind == Run::Zero) image += '\0';
      if (run.kind == Run::Kept) image += static_cast<char>(kUntouched);
    }
  }
  return image;
}

size_t streamBytes(const std::vector<Run> &runs) {
  size_t n = 0;
  for (const Run &run : runs) n += run.kind == Run::Stream ? run.bytes : 0;
  return n;
}

// A read-only memory stream over `bytes` and its marker.
struct Source {
  CallerBlock block;
  OpenDescriptor d;
  StreamGuard s;
  explicit Source(const std::string &bytes)
      : block(static_cast<uint32_t>(bytes.size() + 8), bytes + "\xFF"), d(block.descriptor()), s(tavOpen(nullptr, &d, 0)) {}
};

class StructLayout : public testing::Test {
 protected:
  void SetUp() override {
    // Memory images of 16-bit and wider fields equal the stream bytes on little-endian hosts only.
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP();
  }
};

TEST_F(StructLayout, WorkedLayoutsReadAndWriteByteForByte) {
  for (const LayoutCase &c : kLayouts) {
    SCOPED_TRACE(c.layout);
    const std::string image = expectedImage(c.image);
    const size_t inStream = streamBytes(c.image);
    EXPECT_EQ(GetPadWidth(c.layout), c.alignment);

    Source in(streamPattern(inStream) + "tail");
    std::string memory(image.size() + 8, static_cast<char>(kUntouched));
    EXPECT_EQ(tavReadStruct(in.s, c.layout, memory.data(), c.count), static_cast<int32_t>(c.count));
    EXPECT_EQ(tavSeek(in.s, 0, SEEK_CUR), static_cast<int32_t>(inStream));
    EXPECT_EQ(memory.substr(0, image.size()), image);
    EXPECT_EQ(memory.substr(image.size()), std::string(8, static_cast<char>(kUntouched)));  // nothing beyond

    if (std::string(c.layout).find_first_of("(P") != std::string::npos) continue;  // reading only
    CallerBlock out(8);
    OpenDescriptor d = out.descriptor(64);
    StreamGuard w(tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE));
    EXPECT_EQ(tavWriteStruct(w, c.layout, image.data(), c.count), static_cast<int32_t>(c.count));
    EXPECT_EQ(recordOf(w).last + 1, static_cast<int32_t>(inStream));
    EXPECT_EQ(out.bytes(inStream), streamPattern(inStream));
  }
}

TEST_F(StructLayout, ShortDataEndsTheRead) {
  Source twenty(streamPattern(20));
  std::string memory(26, '\0');
  EXPECT_EQ(tavReadStruct(twenty.s, "2C12S", memory.data(), 1), 0);

  // Bytes count as read when at least one came, so a trailing C item may end inside.
  Source six(streamPattern(6));
  EXPECT_EQ(tavReadStruct(six.s, "2S4C", memory.data(), 1), 1);

  // Structures before the failing one are complete.
  Source ten(streamPattern(10));
  EXPECT_EQ(tavReadStruct(ten.s, "2S", memory.data(), 3), 0);
  EXPECT_EQ(memory.substr(0, 8), streamPattern(8));
}

TEST_F(StructLayout, ShortDataClearsTheGapAfterTheFailedFieldOnly) {
  // The 3S field fails after the L: its end (10) is aligned to 4, and nothing after it is touched.
  Source five(streamPattern(5));
  std::string memory(24, static_cast<char>(kUntouched));
  EXPECT_EQ(tavReadStruct(five.s, "1L3S", memory.data(), 2), 0);
  EXPECT_EQ(memory.substr(0, 4), streamPattern(4));
  EXPECT_EQ(memory.substr(10, 2), std::string(2, '\0'));
  EXPECT_EQ(memory.substr(12), std::string(12, static_cast<char>(kUntouched)));
}

TEST_F(StructLayout, ALayoutChangedInPlaceIsReadByItsNewText) {
  Source in(streamPattern(40));
  char layout[] = "2S";
  std::string memory(16, '\0');
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(tavReadStruct(in.s, layout, memory.data(), 1), 1);
  EXPECT_EQ(tavSeek(in.s, 0, SEEK_CUR), 8);
  layout[0] = '4';
  EXPECT_EQ(tavReadStruct(in.s, layout, memory.data(), 1), 1);
  EXPECT_EQ(tavSeek(in.s, 0, SEEK_CUR), 16);
  EXPECT_EQ(memory.substr(0, 8), streamPattern(16).substr(8));
  layout[1] = 'X';  // outside the language now: the text is walked again, not its old plan
  EXPECT_EQ(tavReadStruct(in.s, layout, memory.data(), 1), 0);
}

TEST_F(StructLayout, CharactersOutsideTheLanguageGiveZeroAfterReading) {
  for (uint32_t count : {1u, 2u, 3u}) {
    Source in(streamPattern(40));
    std::string memory(64, '\0');
    EXPECT_EQ(tavReadStruct(in.s, "2SX", memory.data(), count), 0);
    EXPECT_EQ(tavSeek(in.s, 0, SEEK_CUR), static_cast<int32_t>(4 * count));
  }
  CallerBlock out(64);
  OpenDescriptor d = out.descriptor(64);
  StreamGuard w(tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE));
  const std::string memory(16, 'm');
  for (const char *layout : {"2S(1L)", "2SP", "2S?"}) EXPECT_EQ(tavWriteStruct(w, layout, memory.data(), 1), 0) << layout;
  // The valid items were still written, the writer taking a union's items as fields.
  EXPECT_EQ(recordOf(w).last + 1, 16);
}

TEST_F(StructLayout, CountsThatCannotBeLaidOutAreRefused) {
  CallerBlock out(64);
  OpenDescriptor d = out.descriptor(64);
  StreamGuard w(tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE));
  const std::string memory(16, 'm');
  EXPECT_EQ(tavWriteStruct(w, "0S", memory.data(), 1), -1);
  EXPECT_EQ(tavWriteStruct(w, "268435456C", memory.data(), 1), -1);  // above 0x0FFFFFFF
  // Memory-only fields that would end past 4 GiB: refused before anything is touched.
  EXPECT_EQ(tavWriteStruct(w, "[268435455D268435455D268435455D]", memory.data(), 1), -1);
  EXPECT_EQ(tavWriteStruct(w, "2S", memory.data(), 0), 0);
  EXPECT_EQ(recordOf(w).last, -1);  // nothing written

  Source in(streamPattern(16));
  std::string into(16, '\0');
  EXPECT_EQ(tavReadStruct(in.s, "2S", into.data(), 0), 0);
  EXPECT_EQ(tavReadStruct(in.s, "0S", into.data(), 1), 0);
  EXPECT_EQ(tavReadStruct(in.s, "4294967295C", into.data(), 1), -1);
  EXPECT_EQ(tavReadStruct(in.s, "99999999999999999999999999S", into.data(), 1), -1);
  EXPECT_EQ(tavSeek(in.s, 0, SEEK_CUR), 0);
}

TEST_F(StructLayout, PadWidthOfGroupsAndLayouts) {
  const std::pair<const char *, int32_t> cases[] = {
      {"64C1S2C3L16C1L2D2L2C", 8}, {"{2S}4S", 2}, {"8c16c5s10c8l", 4}, {"2C", 1}, {"", 1},
      {"{1C}1L1C", 1},  // a leading group: its own alignment only
      {"(1S|1F)D", 4},  {"2S)8D", 2},  // a closing bracket at the outermost level ends the scan
  };
  for (const auto &[text, width] : cases) EXPECT_EQ(GetPadWidth(text), width) << text;

  // As a whole layout, {1C}1L1C aligns like the C structure it describes.
  Source in(streamPattern(12));
  std::string memory(24, static_cast<char>(kUntouched));
  EXPECT_EQ(tavReadStruct(in.s, "{1C}1L1C", memory.data(), 2), 2);
  EXPECT_EQ(memory, expectedImage({S(1), Z(3), S(5), Z(3), S(1), Z(3), S(5), Z(3)}));
}

TEST_F(StructLayout, UnionSizeMeasuresEveryAlternative) {
  struct Case {
    const char *text;
    uint32_t size;
    size_t close;  // index of the returned position
  };
  const Case cases[] = {
      {"(2S|1L|)", 4, 7},   {"(1C|1D|)", 8, 7},      {"(1C1L|)", 8, 6},
      {"(2S4L)", 20, 5},    {"(1C|2L)x", 8, 6},      {"(C)", 1, 2},
      {"((1D|1C)|1S)", 8, 11}, {"(1C{1L}1S)", 10, 9}, {"(2S", 4, 3},
      {"()", 0, 1},
  };
  for (const Case &c : cases) {
    uint32_t size = 12345;
    const char *end = GetUnionSize(c.text, &size);
    EXPECT_EQ(size, c.size) << c.text;
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.close) << c.text;
  }
  // Nesting deeper than the walk follows is cut off, not followed off the stack.
  std::string deep(100000, '(');
  deep += std::string(100000, ')');
  uint32_t size = 1;
  EXPECT_NE(GetUnionSize(deep.c_str(), &size), nullptr);
  EXPECT_EQ(size, 0u);
}

}  // namespace
