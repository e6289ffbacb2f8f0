// Typed values in both byte orders, fixed-point reals and byte-order stores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "im_gem2/tavio.h"
#include "tavio/stream_fixtures.h"

using namespace img::test;

namespace {

// A writable memory stream that collects what is written; bytes() gives them.
struct Sink {
  // Members are initialized in this order and destroyed in reverse: `d` holds the address of
  // `block.address`, and the stream must close before the block it writes into is freed.
  CallerBlock block{64};
  OpenDescriptor d = block.descriptor(64);
  StreamGuard s{tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE)};
  explicit Sink(uint16_t byteOrder = 0, uint16_t floatFormat = 0) { tavSetDataFormat(s, byteOrder, floatFormat); }
  // `last` is the index of the last byte written, -1 when there is none, so adding one gives the
  // count. The bytes are read while the stream is still open.
  std::string bytes() const { return block.bytes(static_cast<size_t>(recordOf(s.stream).last + 1)); }
};

// A read-only memory stream over `bytes` (followed by its end marker).
struct Source {
  CallerBlock block;
  OpenDescriptor d;
  StreamGuard s;
  // The eight spare bytes leave room for the marker after the data. `d` is built from `block` and
  // `s` from `d`, so the member order matters here too.
  Source(const std::string &bytes, uint16_t byteOrder = 0, uint16_t floatFormat = 0)
      : block(static_cast<uint32_t>(bytes.size() + 8), bytes + "\xFF"), d(block.descriptor()), s(tavOpen(nullptr, &d, 0)) {
    tavSetDataFormat(s, byteOrder, floatFormat);
  }
};

TEST(TypedValues, IntegersInBothByteOrders) {
  // Order 1 puts the most significant byte first: bytes 01 02 read as 0x0102, while order 0 gives
  // 0x0201.
  for (uint16_t order : {0, 1}) {
    SCOPED_TRACE(order);
    Source in(std::string("\x01\x02\x01\x02\x03\x04", 6), order);
    uint16_t s = 0;
    uint32_t l = 0;
    EXPECT_EQ(tavReadShort(in.s, &s, 1), 1);
    EXPECT_EQ(tavReadLong(in.s, &l, 1), 1);
    EXPECT_EQ(s, order == 1 ? 0x0102 : 0x0201);
    EXPECT_EQ(l, order == 1 ? 0x01020304u : 0x04030201u);

    Sink out(order);
    const uint32_t value = 0x01020304;
    const uint16_t shortValue = 0xA1B2;
    EXPECT_EQ(tavWriteLong(out.s, &value, 1), 1);
    EXPECT_EQ(tavWriteShort(out.s, &shortValue, 1), 1);
    EXPECT_EQ(out.bytes(), order == 1 ? std::string("\x01\x02\x03\x04\xA1\xB2", 6)
                                      : std::string("\x04\x03\x02\x01\xB2\xA1", 6));
  }
}

TEST(TypedValues, RealsInBothByteOrdersReadBack) {
  // The explicit length is needed because the literal begins with zero bytes; without it the
  // string would end at the first one and be empty.
  const std::string littleOne("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
  const std::string bigOne("\x3F\xF0\x00\x00\x00\x00\x00\x00", 8);
  for (uint16_t order : {0, 1}) {
    SCOPED_TRACE(order);
    Sink out(order);
    const double one = 1.0;
    const float values[2] = {1.5f, -0.25f};
    EXPECT_EQ(tavWriteDouble(out.s, &one, 1), 1);
    EXPECT_EQ(tavWriteFloat(out.s, values, 2), 2);
    const std::string bytes = out.bytes();
    // Only the double is compared byte for byte; the two floats are checked by reading them back
    // below.
    EXPECT_EQ(bytes.substr(0, 8), order == 1 ? bigOne : littleOne);

    Source in(bytes, order);
    double d = 0;
    float f[2] = {};
    EXPECT_EQ(tavReadDouble(in.s, &d, 1), 1);
    EXPECT_EQ(tavReadFloat(in.s, f, 2), 2);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(f[0], 1.5f);
    EXPECT_EQ(f[1], -0.25f);
  }
}

TEST(TypedValues, FixedPointReals) {
  // The bytes form 0x00018000, or 98304, and 98304 / 65536 = 1.5.
  Source in(std::string("\x00\x80\x01\x00", 4), 0, TAV_FLOAT_FIXED_16_16);
  float f = 0;
  EXPECT_EQ(tavReadFloat(in.s, &f, 1), 1);
  EXPECT_EQ(f, 1.5f);

  struct Case {
    float value;
    const char *bytes;
  };
  // Each value is scaled by 65536 and stored low byte first: -1.5 becomes -98304, or 0xFFFE8000.
  // 100000 would need 6553600000, above the signed 32-bit maximum, so 0x7FFFFFFF is stored.
  const Case cases[] = {
      {1.5f, "\x00\x80\x01\x00"},
      {2.25f, "\x00\x40\x02\x00"},
      {-1.5f, "\x00\x80\xFE\xFF"},  // one signed 32-bit number: reads back as -1.5
      {100000.0f, "\xFF\xFF\xFF\x7F"},  // beyond the range: the largest value
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    Sink out(0, TAV_FLOAT_FIXED_16_16);
    EXPECT_EQ(tavWriteFloat(out.s, &c.value, 1), 1);
    EXPECT_EQ(out.bytes(), std::string(c.bytes, 4));
  }
  Sink out(0, TAV_FLOAT_FIXED_16_16);
  const float negative = -1.5f;
  tavWriteFloat(out.s, &negative, 1);
  Source back(out.bytes(), 0, TAV_FLOAT_FIXED_16_16);
  EXPECT_EQ(tavReadFloat(back.s, &f, 1), 1);
  EXPECT_EQ(f, -1.5f);
}

TEST(TypedValues, ShortReadsAndEmptyCounts) {
  Source in("abcde");
  uint16_t values[3] = {0, 0, 0};
  EXPECT_EQ(tavReadShort(in.s, values, 0), 0);
  EXPECT_EQ(tavSeek(in.s, 0, SEEK_CUR), 0);  // nothing read
  // Three shorts need six bytes and only five are left. The result is 0, not the two whole values
  // that did arrive.
  EXPECT_EQ(tavReadShort(in.s, values, 3), 0);
  EXPECT_EQ(tavSeek(in.s, 0, SEEK_CUR), 5);  // the five bytes are consumed
  EXPECT_EQ(std::memcmp(values, "abcde", 5), 0);  // as read, unconverted
  // 0x40000000 values of four bytes make 2^32 bytes, which wraps to 0 in 32 bits. `values` has
  // room for only six bytes, so nothing may be stored here.
  EXPECT_EQ(tavReadLong(in.s, values, 0x40000000u), 0);  // byte count beyond 32 bits
  EXPECT_EQ(tavReadLong(nullptr, values, 1), 0);

  Sink out;
  EXPECT_EQ(tavWriteShort(out.s, values, 0), 0);
  EXPECT_EQ(tavWriteDouble(out.s, values, 0), 0);
  EXPECT_EQ(tavWriteChar(out.s, "abc", 3), 3);
  EXPECT_EQ(tavReadChar(in.s, values, 2), 0);
  EXPECT_EQ(out.bytes(), "abc");
}

TEST(TypedValues, WritersStopAtTheFirstFailedValue) {
  CallerBlock block(6);
  OpenDescriptor d = block.descriptor(0);  // cannot grow
  StreamGuard s(tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE));
  const uint32_t values[3] = {0x11111111, 0x22222222, 0x33333333};
  // The first value fills bytes 0 to 3 and only two bytes of the second fit. The result is -1
  // rather than a count of finished values, and the partial second value stays in the block.
  EXPECT_EQ(tavWriteLong(s, values, 3), -1);
  EXPECT_EQ(block.bytes(6), std::string("\x11\x11\x11\x11\x22\x22", 6));
}

TEST(TypedValues, NativeToLittleAndBigEndian) {
  unsigned char d[8];
  std::memset(d, 0xEE, sizeof d);
  // A size below four keeps the low-order bytes, here 0C 0D; a larger size pads with zeros at the
  // most significant end. The 0xEE fill shows that nothing past the size is touched.
  tavNativeToBE(d, 0x0A0B0C0D, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(d), 3), "\x0C\x0D\xEE");
  tavNativeToLE(d, 0x0A0B0C0D, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(d), 7), std::string("\x0D\x0C\x0B\x0A\x00\x00\xEE", 7));
  tavNativeToBE(d, 0x0A0B0C0D, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(d), 5), std::string("\x00\x0A\x0B\x0C\x0D", 5));
  // Zero and negative sizes write nothing: `d[0]` keeps the 0x00 from the call before, where a
  // store of 1 would have changed it.
  tavNativeToLE(d, 1, 0);
  tavNativeToLE(d, 1, -3);
  EXPECT_EQ(d[0], 0x00);

  // Starting from 9, a value not set on the stream, shows that the call fills both outputs.
  uint16_t order = 9, format = 9;
  Sink out(1, 1);
  EXPECT_EQ(tavGetDataFormat(out.s, &order, &format), 0);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(format, 1);
}

}  // namespace
