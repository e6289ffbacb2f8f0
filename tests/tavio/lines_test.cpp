// Lines ending in CR, LF or CR LF, the buffer size limit, the ending a stream's data uses,
// and writing lines with each ending.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "im_gem2/tavio.h"
#include "support/temp_dir.h"
#include "tavio/stream_fixtures.h"

using namespace img::test;

namespace {

using Lines = std::vector<std::pair<int32_t, std::string>>;

// Every line of `data` read with `max`, up to and including the first -1.
Lines readLines(void *s, int32_t max) {
  Lines lines;
  std::string buffer(static_cast<size_t>(max) + 1, '#');
  for (int i = 0; i < 100; ++i) {  // bounds a looping reader
    const int32_t n = tavReadLine(s, buffer.data(), max);
    lines.emplace_back(n, std::string(buffer.data(), n >= 0 ? static_cast<size_t>(n) : std::strlen(buffer.data())));
    if (n < 0) break;
  }
  return lines;
}

struct MemorySource {
  CallerBlock block;
  OpenDescriptor d;
  StreamGuard s;
  explicit MemorySource(const std::string &bytes)
      : block(static_cast<uint32_t>(bytes.size() + 8), bytes + "\xFF"), d(block.descriptor()), s(tavOpen(nullptr, &d, 0)) {}
};

TEST(Lines, EndingsCrLfAndCrLf) {
  struct Case {
    std::string data;
    int32_t max;
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\nb\nc\rd", 80, {{1, "a"}, {1, "b"}, {1, "c"}, {-1, "d"}}},
      {"\r\r\n", 80, {{0, ""}, {0, ""}, {-1, ""}}},
      {"abcd\n", 3, {{3, "abc"}, {1, "d"}, {-1, ""}}},
      {"abc\nx\n", 3, {{3, "abc"}, {0, ""}, {1, "x"}, {-1, ""}}},
      {"end\r", 80, {{-1, "end"}}},  // a CR as the last byte
      {std::string("a\0b\n", 4), 80, {{3, std::string("a\0b", 3)}, {-1, ""}}},
      {"", 80, {{-1, ""}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.data));
    MemorySource in(c.data);
    EXPECT_EQ(readLines(in.s, c.max), c.lines);
  }
}

TEST(Lines, LongerThanMaxHasNoTerminator) {
  MemorySource in("abcd\n");
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(tavReadLine(in.s, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 4), "abc#");
  EXPECT_EQ(tavReadLine(in.s, buffer, 0), 0);  // no room: nothing is taken
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(tavReadLine(in.s, buffer, 3), 1);
}

TEST(Lines, EndingsSplitAcrossBufferRefills) {
  TempDir dir;
  std::string name = dir.file("lines");
  // The first line ends exactly at the buffer's last byte with CR; its LF, or the next
  // line's first byte, comes with the next fill.
  const std::string first(TAV_BUFFER_SIZE - 1, 'q');
  for (const char *rest : {"\nsecond\n", "second\n"}) {
    writeFile(name, first + "\r" + rest);
    StreamGuard s(tavOpen(name.data(), nullptr, 0));
    EXPECT_EQ(readLines(s, TAV_BUFFER_SIZE * 2), (Lines{{TAV_BUFFER_SIZE - 1, first}, {6, "second"}, {-1, ""}}));
  }
}

// tavReadLine as a byte-by-byte reader of `data` from `*at` would answer.
int32_t modelReadLine(const std::string &data, size_t *at, std::string *line, int32_t max) {
  line->clear();
  while (static_cast<int32_t>(line->size()) < max) {
    if (*at >= data.size()) return -1;
    const char byte = data[(*at)++];
    if (byte == '\n') return static_cast<int32_t>(line->size());
    if (byte == '\r') {
      if (*at >= data.size()) return -1;
      if (data[*at] == '\n') ++*at;
      return static_cast<int32_t>(line->size());
    }
    line->push_back(byte);
  }
  return max;
}

// Random text with every ending, lines short and long, read with limits small and large from a
// file (across its buffer refills) and from a memory block: every line, its terminator, and
// the byte after the stored characters (untouched when the line fills the limit).
TEST(Lines, AgreeWithAByteByByteReader) {
  TempDir dir;
  std::mt19937 random(7);
  std::string data;
  while (data.size() < 3 * TAV_BUFFER_SIZE) {
    const size_t length = random() % 4 == 0 ? random() % 300 : random() % 12;
    for (size_t i = 0; i < length; ++i) data.push_back(static_cast<char>('a' + random() % 26));
    const char *endings[] = {"\n", "\r", "\r\n", "\n\r", "\r\r"};
    data += endings[random() % std::size(endings)];
  }
  data += "tail";
  std::string name = dir.file("text");
  writeFile(name, data);
  for (const int32_t max : {1, 5, 64, 1000}) {
    SCOPED_TRACE(max);
    StreamGuard file(tavOpen(name.data(), nullptr, 0));
    MemorySource memory(data);
    for (void *s : {static_cast<void *>(file.stream), static_cast<void *>(memory.s.stream)}) {
      size_t at = 0;
      std::string expected;
      std::string buffer(static_cast<size_t>(max) + 1, '#');
      for (int line = 0;; ++line) {
        SCOPED_TRACE(line);
        std::fill(buffer.begin(), buffer.end(), '#');
        const int32_t want = modelReadLine(data, &at, &expected, max);
        ASSERT_EQ(tavReadLine(s, buffer.data(), max), want);
        ASSERT_EQ(buffer.substr(0, expected.size()), expected);
        ASSERT_EQ(buffer[expected.size()], static_cast<int32_t>(expected.size()) < max ? '\0' : '#');
        if (want < 0) break;
      }
    }
  }
}

TEST(Lines, FormatFoundInTheDataAndPositionReset) {
  const std::pair<std::string, int32_t> cases[] = {
      {"a\r\n", TAV_LINE_CRLF}, {"a\n", TAV_LINE_LF}, {"a\rb", TAV_LINE_CR},
      {"a\r", TAV_LINE_CR},     {"abc", -1},          {"", -1},
  };
  for (const auto &[data, format] : cases) {
    SCOPED_TRACE(testing::PrintToString(data));
    MemorySource in(data);
    char c;
    if (!data.empty()) tavRead(in.s, &c, 1);
    EXPECT_EQ(tavGetLineFormat(in.s), format);
    EXPECT_EQ(tavSeek(in.s, 0, SEEK_CUR), 0);
  }
}

TEST(Lines, WrittenWithTheStreamsEnding) {
  const std::pair<int32_t, std::string> cases[] = {
      {TAV_LINE_CRLF, "x\r\n"}, {TAV_LINE_CR, "x\r"}, {TAV_LINE_LF, "x\n"}, {0xFFFF, "x\r\n"}, {-1, "x\r\n"},
  };
  for (const auto &[format, bytes] : cases) {
    SCOPED_TRACE(format);
    CallerBlock block(16);
    OpenDescriptor d = block.descriptor(16);
    StreamGuard s(tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE));
    EXPECT_EQ(tavSetLineFormat(s, format), 0);
    EXPECT_EQ(tavWriteLine(s, "x", 1), 1);
    EXPECT_EQ(block.bytes(bytes.size()), bytes);
  }
  // A failing ending gives its own result.
  CallerBlock full(2);
  OpenDescriptor d = full.descriptor(0);
  StreamGuard s(tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE));
  tavSetLineFormat(s, TAV_LINE_CRLF);
  EXPECT_EQ(tavWriteLine(s, "x", 1), -1);  // the CR fits, the LF does not
  EXPECT_EQ(full.bytes(2), "x\r");
}

}  // namespace
