// Memory streams over a caller's block: the end marker, growth through the caller's
// variable, and the limits of a block that cannot grow.
#include <gtest/gtest.h>

#include <string>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "tavio/stream_fixtures.h"

using namespace img::test;

namespace {

std::string readAll(void *s) {
  std::string out;
  char chunk[64];
  for (int32_t n; (n = tavRead(s, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
  return out;
}

TEST(MemoryStream, DataEndsAtTheLastNonzeroByte) {
  struct Case {
    const char *name;
    std::string block;
    std::string data;
    uint32_t size;  // the descriptor's size after the open
  };
  const Case cases[] = {
      {"marker", std::string("abc\xFF\0\0\0\0", 8), "abc", 3},
      {"no marker", std::string("abcd\0\0\0\0", 8), "abc", 3},
      {"all zeros", std::string(8, '\0'), "", 0xFFFFFFFFu},
      {"marker is the last byte", std::string("abcdefg\xFF", 8), "abcdefg", 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CallerBlock block(8, c.block);
    OpenDescriptor d = block.descriptor();
    StreamGuard s(tavOpen(nullptr, &d, 0));
    ASSERT_NE(s.stream, nullptr);
    EXPECT_EQ(d.size, c.size);
    const StreamRecord &r = recordOf(s);
    EXPECT_EQ(r.next, -1);
    EXPECT_EQ(r.buffer, GlobalHandle(block.address));  // the caller's own block, no copy
    EXPECT_EQ(r.lineFormat, TAV_LINE_LF);
    EXPECT_EQ(readAll(s), c.data);
    EXPECT_EQ(s.close(), 0);
    EXPECT_EQ(block.bytes(8), c.block);  // a read-only stream leaves the block alone
  }
}

TEST(MemoryStream, WrittenBlockGetsTheMarkerAndReadsBack) {
  CallerBlock block(16);
  OpenDescriptor d = block.descriptor();
  StreamGuard w(tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE));
  EXPECT_EQ(tavWrite(w, "xy", 2), 2);
  EXPECT_EQ(block.bytes(2), "xy");  // written in place
  EXPECT_EQ(w.close(), 0);
  EXPECT_EQ(block.bytes(3), "xy\xFF");

  OpenDescriptor again = block.descriptor();
  StreamGuard r(tavOpen(nullptr, &again, 0));
  EXPECT_EQ(readAll(r), "xy");
}

TEST(MemoryStream, GrowthReplacesTheBlockAndRewritesTheCallersVariable) {
  CallerBlock block(4);
  void *const original = block.address;
  OpenDescriptor d = block.descriptor(8);
  StreamGuard w(tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE));
  const std::string text = "0123456789abcdefghij";  // 20 bytes: two growths of 8
  EXPECT_EQ(tavWrite(w, text.data(), 20), 20);
  EXPECT_NE(block.address, original);
  EXPECT_EQ(block.size(), 20u);
  EXPECT_EQ(recordOf(w).buffer, GlobalHandle(block.address));
  EXPECT_EQ(recordOf(w).limit, 19);
  EXPECT_EQ(w.close(), 0);  // the marker needs one more growth
  EXPECT_EQ(block.size(), 28u);
  EXPECT_EQ(block.bytes(21), text + "\xFF");

  // A seek past the end of a writable block grows it to the target plus the increment.
  OpenDescriptor s2 = block.descriptor(4);
  StreamGuard seek(tavOpen(nullptr, &s2, TAV_OPEN_CREATE_WRITE));
  EXPECT_EQ(tavSeek(seek, 100, SEEK_SET), 100);
  EXPECT_EQ(block.size(), 105u);
  EXPECT_EQ(tavWrite(seek, "!", 1), 1);
  EXPECT_EQ(block.bytes(101)[100], '!');
}

TEST(MemoryStream, BlockThatCannotGrowFailsTheWriteAtOnce) {
  CallerBlock block(4);
  OpenDescriptor d = block.descriptor(0);
  StreamGuard w(tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE));
  EXPECT_EQ(tavWrite(w, "abcd", 4), 4);
  EXPECT_EQ(tavWrite(w, "e", 1), -1);
  EXPECT_EQ(recordOf(w).error, -1);
  EXPECT_EQ(block.size(), 4u);
  EXPECT_EQ(w.close(), -1);  // no room for the marker either
  EXPECT_EQ(block.bytes(4), "abcd");
}

TEST(MemoryStream, ReadOnlySeeksStopAtTheLastDataByte) {
  CallerBlock block(8, "abc\xFF");
  OpenDescriptor d = block.descriptor();
  StreamGuard s(tavOpen(nullptr, &d, 0));
  EXPECT_EQ(tavSeek(s, 2, SEEK_SET), 2);
  EXPECT_EQ(tavSeek(s, 3, SEEK_SET), -1);
  EXPECT_EQ(recordOf(s).error, -1);
  EXPECT_EQ(tavSeek(s, 0, SEEK_END), 3);
  char c;
  EXPECT_EQ(tavRead(s, &c, 1), 0);
  EXPECT_EQ(tavSeek(s, -1, SEEK_END), 2);
  EXPECT_EQ(tavRead(s, &c, 1), 1);
  EXPECT_EQ(c, 'c');
  EXPECT_EQ(tavSeek(s, -5, SEEK_END), -1);  // before the start of the block
  EXPECT_EQ(FillTavIOBuf(s), 0);
}

TEST(MemoryStream, NeedsABlockAndASize) {
  CallerBlock block(8, "abc");
  OpenDescriptor zero = block.descriptor();
  zero.size = 0;
  EXPECT_EQ(tavOpen(nullptr, &zero, 0), nullptr);
  void *nothing = nullptr;
  OpenDescriptor noBlock{};
  noBlock.source = &nothing;
  noBlock.size = 8;
  EXPECT_EQ(tavOpen(nullptr, &noBlock, 0), nullptr);
  char empty[] = "";
  OpenDescriptor d = block.descriptor();
  StreamGuard s(tavOpen(empty, &d, 0));  // an empty name means memory too
  EXPECT_EQ(readAll(s), "ab");
}

}  // namespace
