// The 12288-byte buffer of file streams: write-back, read-ahead, seeks inside the buffer
// without I/O, seeks past the length, and failures of the file underneath.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "im_gem2/tavio.h"
#include "support/temp_dir.h"
#include "tavio/stream_fixtures.h"

using namespace img::test;

namespace {

std::string pattern(size_t n, size_t seed = 0) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i + seed) * 131 % 251);
  return bytes;
}

TEST(StreamBuffer, WriteOfOneByteMoreThanTheBufferReachesTheFileInTwoSteps) {
  TempDir dir;
  std::string name = dir.file("out");
  StreamGuard s(tavOpen(name.data(), nullptr, 1));
  const std::string bytes = pattern(TAV_BUFFER_SIZE + 1);
  EXPECT_EQ(tavWrite(s, bytes.data(), TAV_BUFFER_SIZE), TAV_BUFFER_SIZE);
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
  EXPECT_EQ(tavWrite(s, bytes.data() + TAV_BUFFER_SIZE, 1), 1);
  EXPECT_EQ(std::filesystem::file_size(name), static_cast<uintmax_t>(TAV_BUFFER_SIZE));
  EXPECT_EQ(recordOf(s).length, TAV_BUFFER_SIZE);  // refreshed by the flush
  EXPECT_EQ(s.close(), 0);
  EXPECT_EQ(readFile(name), bytes);
}

TEST(StreamBuffer, SeekInsideTheBufferReadsWrittenBytesWithoutIO) {
  CountingFile file;
  OpenDescriptor d = file.adopt();
  StreamGuard s(tavOpen(nullptr, &d, TAV_OPEN_ADOPT));
  const std::string bytes = pattern(100);
  ASSERT_EQ(tavWrite(s, bytes.data(), 100), 100);
  file.resetCounts();
  EXPECT_EQ(tavSeek(s, 10, SEEK_SET), 10);
  char back[90];
  EXPECT_EQ(tavRead(s, back, 90), 90);
  EXPECT_EQ(std::string(back, 90), bytes.substr(10));
  EXPECT_EQ(tavSeek(s, -50, SEEK_CUR), 50);
  EXPECT_EQ(tavSeek(s, 0, SEEK_CUR), 50);
  EXPECT_EQ(file.reads + file.writes + file.seeks, 0);
  EXPECT_EQ(s.close(), 0);
  EXPECT_EQ(file.data, bytes);
}

TEST(StreamBuffer, WriteAfterReadingTheWholeBufferGoesOn) {
  TempDir dir;
  std::string name = dir.file("full");
  const std::string original = pattern(TAV_BUFFER_SIZE + 100);
  writeFile(name, original);
  StreamGuard s(tavOpen(name.data(), nullptr, 2));
  std::vector<char> first(TAV_BUFFER_SIZE);
  ASSERT_EQ(tavRead(s, first.data(), TAV_BUFFER_SIZE), TAV_BUFFER_SIZE);  // the buffer, to its end
  EXPECT_EQ(tavWrite(s, "W", 1), 1);
  char next;
  EXPECT_EQ(tavRead(s, &next, 1), 1);
  EXPECT_EQ(next, original[TAV_BUFFER_SIZE + 1]);
  EXPECT_EQ(s.close(), 0);
  std::string expected = original;
  expected[TAV_BUFFER_SIZE] = 'W';
  EXPECT_EQ(readFile(name), expected);
}

TEST(StreamBuffer, ReadOnlySeeksStopAtTheLength) {
  TempDir dir;
  std::string name = dir.file("three");
  writeFile(name, "abc");
  StreamGuard f(tavOpen(name.data(), nullptr, 0));
  EXPECT_EQ(tavSeek(f, 0, SEEK_CUR), 0);
  EXPECT_EQ(tavSeek(f, 3, SEEK_SET), 3);
  char c;
  EXPECT_EQ(tavRead(f, &c, 1), 0);
  EXPECT_EQ(recordOf(f).error, 0);
  EXPECT_EQ(tavSeek(f, 4, SEEK_SET), -1);
  EXPECT_EQ(recordOf(f).error, -1);
  EXPECT_EQ(tavSeek(f, -1, SEEK_SET), -1);
  EXPECT_EQ(tavSeek(f, 0, 7), -1);  // no such whence
  EXPECT_EQ(tavSeek(f, -1, SEEK_END), 2);
  EXPECT_EQ(tavRead(f, &c, 1), 1);
  EXPECT_EQ(c, 'c');
  EXPECT_EQ(tavCheckBuf(f, 3), 3);
  EXPECT_EQ(tavCheckBuf(f, 4), 0);

  // A writable stream may go past the end; the gap reads back as zeros once written.
  StreamGuard w(tavOpen(name.data(), nullptr, 2));
  EXPECT_EQ(tavSeek(w, 5, SEEK_SET), 5);
  EXPECT_EQ(tavWrite(w, "Z", 1), 1);
  EXPECT_EQ(w.close(), 0);
  EXPECT_EQ(readFile(name), std::string("abc\0\0Z", 6));
}

// Bytes and read calls this process has taken from files so far, or nothing where the
// kernel does not count them.
std::optional<std::pair<long, long>> readCounts() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0, bytes = -1, calls = -1;
  while (io >> key >> value) {
    if (key == "rchar:") bytes = value;
    if (key == "syscr:") calls = value;
  }
  if (bytes < 0 || calls < 0) return std::nullopt;
  return std::pair{bytes, calls};
}

TEST(StreamBuffer, ReadOnlyFileIsReadOnceAcrossSeeksToTheEndAndBack) {
  TempDir dir;
  std::string name = dir.file("small");
  const std::string bytes = pattern(3000);
  writeFile(name, bytes);
  StreamGuard f(tavOpen(name.data(), nullptr, 0));
  const auto start = readCounts();
  if (!start) GTEST_SKIP() << "no read accounting in /proc/self/io";
  const auto before = readCounts();  // taking the counts reads too: that much is not the stream's
  const long ownBytes = before->first - start->first, ownCalls = before->second - start->second;
  // A reader learning the length first, then reading the whole file and skipping to its end.
  EXPECT_EQ(tavSeek(f, 0, SEEK_END), 3000);
  EXPECT_EQ(tavSeek(f, 0, SEEK_SET), 0);
  std::string back(3000, '\0');
  EXPECT_EQ(tavRead(f, back.data(), 3000), 3000);
  EXPECT_EQ(tavSeek(f, 0, SEEK_END), 3000);
  EXPECT_EQ(tavSeek(f, 100, SEEK_SET), 100);
  EXPECT_EQ(tavRead(f, back.data(), 10), 10);
  const auto after = readCounts();
  EXPECT_EQ(back.substr(0, 10), bytes.substr(100, 10));
  EXPECT_NEAR(after->first - before->first - ownBytes, 3000, 2);  // the counts may gain a digit
  EXPECT_EQ(after->second - before->second - ownCalls, 1);
}

TEST(StreamBuffer, ReadOnlyFileGrownAfterOpeningIsReadWhole) {
  TempDir dir;
  std::string name = dir.file("growing");
  writeFile(name, "0123456789");
  StreamGuard f(tavOpen(name.data(), nullptr, 0));
  std::ofstream(name, std::ios::app) << "abcdefghij";
  char back[32] = {};
  EXPECT_EQ(tavRead(f, back, 32), 20);
  EXPECT_EQ(std::string(back, 20), "0123456789abcdefghij");
}

TEST(StreamBuffer, ReadsAndWritesAcrossRefillsKeepEveryByte) {
  TempDir dir;
  std::string name = dir.file("big");
  const std::string original = pattern(40000);
  writeFile(name, original);
  std::string expected = original;
  StreamGuard s(tavOpen(name.data(), nullptr, 2));
  // Reads of odd sizes across three refills.
  std::string got;
  std::vector<char> chunk(TAV_BUFFER_SIZE);
  for (int32_t size : {1, 7, 4096, 12288, 5000, 999}) {
    const int32_t n = tavRead(s, chunk.data(), size);
    ASSERT_EQ(n, size);
    got.append(chunk.data(), static_cast<size_t>(n));
  }
  EXPECT_EQ(got, original.substr(0, got.size()));
  // Writes at scattered places, some inside the buffer, some not.
  struct Patch {
    int32_t at;
    int32_t size;
  };
  for (Patch p : {Patch{30000, 20}, Patch{100, 13000}, Patch{12280, 16}, Patch{39990, 20}, Patch{5, 3}}) {
    const std::string bytes = pattern(static_cast<size_t>(p.size), 7);
    ASSERT_EQ(tavSeek(s, p.at, SEEK_SET), p.at);
    ASSERT_EQ(tavWrite(s, bytes.data(), p.size), p.size);
    if (expected.size() < static_cast<size_t>(p.at + p.size)) expected.resize(static_cast<size_t>(p.at + p.size));
    expected.replace(static_cast<size_t>(p.at), bytes.size(), bytes);
  }
  // Read everything back through the same stream, then from the file.
  ASSERT_EQ(tavSeek(s, 0, SEEK_SET), 0);
  std::string all(expected.size(), '\0');
  EXPECT_EQ(tavRead(s, all.data(), static_cast<int32_t>(all.size())), static_cast<int32_t>(all.size()));
  EXPECT_EQ(all, expected);
  EXPECT_EQ(s.close(), 0);
  EXPECT_EQ(readFile(name), expected);
}

TEST(StreamBuffer, ArgumentsOutOfRangeAndNullStreams) {
  TempDir dir;
  std::string name = dir.file("f");
  writeFile(name, "abc");
  StreamGuard s(tavOpen(name.data(), nullptr, 0));
  char c;
  EXPECT_EQ(tavRead(s, &c, 0), 0);
  EXPECT_EQ(tavRead(s, &c, -1), -1);
  EXPECT_EQ(tavWrite(s, "x", 0), 0);
  EXPECT_EQ(tavWrite(s, "x", -5), 0);
  EXPECT_EQ(tavRead(nullptr, &c, 1), 0);
  EXPECT_EQ(tavWrite(nullptr, "x", 1), 0);
  EXPECT_EQ(tavSeek(nullptr, 0, 0), -1);
  EXPECT_EQ(tavClose(nullptr), -1);
  EXPECT_EQ(tavCheckBuf(nullptr, 0), 0);
  EXPECT_EQ(FillTavIOBuf(nullptr), -1);
  EXPECT_EQ(FlushTavIO(nullptr), -1);
  EXPECT_EQ(unxSeek(nullptr, 0, 0), -1);
}

TEST(StreamBuffer, FailuresOfTheFileSetTheErrorForGood) {
  {
    CountingFile file(pattern(100));
    OpenDescriptor d = file.adopt();
    StreamGuard s(tavOpen(nullptr, &d, TAV_OPEN_ADOPT));
    file.failReads = true;
    char got[10];
    EXPECT_EQ(tavRead(s, got, 10), -1);
    EXPECT_EQ(recordOf(s).error, -1);
    file.failReads = false;
    EXPECT_EQ(tavRead(s, got, 10), 10);  // the file recovered; the error stays
    EXPECT_EQ(recordOf(s).error, -1);
  }
  {
    CountingFile file;
    OpenDescriptor d = file.adopt();
    StreamGuard s(tavOpen(nullptr, &d, TAV_OPEN_ADOPT));
    file.failWrites = true;
    const std::string bytes = pattern(TAV_BUFFER_SIZE + 10);
    EXPECT_EQ(tavWrite(s, bytes.data(), TAV_BUFFER_SIZE + 10), -1);
    EXPECT_EQ(recordOf(s).error, -1);
    EXPECT_EQ(tavWrite(s, "x", 1), 0);  // needs a flush, and the error is set
    EXPECT_EQ(s.close(), -1);
  }
}

}  // namespace

namespace {

// A record with docMode set belongs to the compound-document layer: its reads and seeks go
// there and never reach the file's buffer, however many of its bytes the buffer holds and
// however they were read before; writes are not consulted and stay in the buffer.
TEST(StreamBuffer, DocumentModeSendsReadsAndSeeksAway) {
  TempDir dir;
  std::string name = dir.file("container");
  writeFile(name, "0123456789");
  StreamGuard s(tavOpen(name.data(), nullptr, 2));
  char got[4] = {'#', '#', '#', '#'};
  ASSERT_EQ(tavRead(s, got, 1), 1);
  ASSERT_EQ(tavRead(s, got + 1, 1), 1);
  StreamRecord &r = recordOf(s);
  r.docMode = 1;
  EXPECT_LE(tavRead(s, got + 2, 1), 0);
  EXPECT_LE(tavRead(s, got, 4), 0);
  EXPECT_LE(tavRead(s, got, 2), 0);
  EXPECT_EQ(std::string(got, 4), "01##");
  EXPECT_NE(tavSeek(s, 5, SEEK_SET), 5);
  EXPECT_EQ(r.pos, 2);
  EXPECT_EQ(tavWrite(s, "AB", 2), 2);
  r.docMode = 0;
  EXPECT_EQ(tavSeek(s, 0, SEEK_CUR), 4);
  ASSERT_EQ(tavRead(s, got, 1), 1);  // the file path again, at once
  EXPECT_EQ(got[0], '4');
  ASSERT_EQ(tavSeek(s, 2, SEEK_SET), 2);
  ASSERT_EQ(tavRead(s, got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "AB");
  EXPECT_EQ(s.close(), 0);
  EXPECT_EQ(readFile(name), "01AB456789");
}

}  // namespace
