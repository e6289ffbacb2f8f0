// Containers written by the library, checked byte for byte: the header, the order of the
// regions, the FAT chains, the directory entries, the mini stream and the DIFAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "storage/container_io.h"
#include "support/cfb_builder.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

// A letter followed by a number: a stream's name.
std::string numberedName(char letter, size_t number) {
  std::string name(1, letter);
  name += std::to_string(number);
  return name;
}


const std::string kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
const std::string kRootClassId("\x70\xAE\x7B\xEA\x3B\xFB\xCD\x11\xA9\x03\x00\xAA\x00\x51\x0E\xA3", 16);
const std::string kStorageClassId("\x01\x08\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);

// The header of a container written by the library, with the given counts and starts.
std::string expectedHeader(uint32_t fatCount, uint32_t firstDir, uint32_t firstMiniFat, uint32_t miniFatCount,
                           uint32_t firstDifat, uint32_t difatCount, const std::vector<uint32_t> &difatHead) {
  std::string h(512, '\xFF');  // the DIFAT slots that list no FAT sector are free
  h.replace(0, 76, std::string(76, '\0'));
  h.replace(0, 8, kSignature);
  putU16(h, 24, 0x3E);
  putU16(h, 26, 3);
  putU16(h, 28, 0xFFFE);
  putU16(h, 30, 9);
  putU16(h, 32, 6);
  putU32(h, 44, fatCount);
  putU32(h, 48, firstDir);
  putU32(h, 56, 4096);
  putU32(h, 60, firstMiniFat);
  putU32(h, 64, miniFatCount);
  putU32(h, 68, firstDifat);
  putU32(h, 72, difatCount);
  for (size_t i = 0; i < difatHead.size(); ++i) putU32(h, 76 + 4 * i, difatHead[i]);
  return h;
}

// A directory entry as the library writes it: every entry black, the size's upper half zero.
std::string expectedEntry(const std::string &name, uint8_t type, uint32_t left, uint32_t right, uint32_t child,
                          uint32_t start, uint32_t size) {
  std::string e(128, '\0');
  for (size_t i = 0; i < name.size(); ++i) e[2 * i] = name[i];
  putU16(e, 64, static_cast<uint16_t>(2 * name.size() + 2));
  e[66] = static_cast<char>(type);
  e[67] = 1;
  putU32(e, 68, left);
  putU32(e, 72, right);
  putU32(e, 76, child);
  if (type == 5) e.replace(80, 16, kRootClassId);
  if (type == 1) e.replace(80, 16, kStorageClassId);
  putU32(e, 116, start);
  putU32(e, 120, size);
  return e;
}

// Unused directory entries: all zero but for the three links, which name no entry.
std::string unusedEntries(size_t count) {
  std::string e(128, '\0');
  for (size_t at : {68, 72, 76}) putU32(e, at, 0xFFFFFFFF);
  std::string out;
  for (size_t i = 0; i < count; ++i) out += e;
  return out;
}

std::string fatSector(const std::vector<std::pair<uint32_t, uint32_t>> &entries) {
  std::string s(512, '\xFF');
  for (auto [index, value] : entries) putU32(s, 4 * index, value);
  return s;
}

std::string sector(const std::string &bytes, uint32_t n) { return bytes.substr(sectorOffset(n), 512); }

constexpr uint32_t F = 0xFFFFFFFF, E = 0xFFFFFFFE, FD = 0xFFFFFFFD;

TEST(WriteLayout, RootAloneIs2560Bytes) {
  TempDir dir;
  int result = -1;
  const std::string bytes = writeContainer(dir, [](void *, void *) {}, "Root Entry", &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(bytes.size(), 2560u);
  EXPECT_EQ(bytes.substr(0, 512), expectedHeader(1, 0, 1, 1, E, 0, {2, 3}));
  // No mini stream: the root's start is the end-of-chain mark.
  EXPECT_EQ(sector(bytes, 0), expectedEntry("Root Entry", 5, F, F, F, E, 0) + unusedEntries(3));
  EXPECT_EQ(sector(bytes, 1), std::string(512, '\xFF'));  // the MiniFAT
  EXPECT_EQ(sector(bytes, 2), fatSector({{0, E}, {1, E}, {2, FD}, {3, FD}}));
  EXPECT_EQ(sector(bytes, 3), std::string(512, '\xFF'));  // a FAT sector of free entries
}

TEST(WriteLayout, OnlyEmptyStreamsLeaveTheMiniStreamEmpty) {
  TempDir dir;
  const std::string bytes = writeContainer(dir, [](void *file, void *root) {
    writeStream(root, "E", "");
    void *s = tavCreateStorage(file, root, "S");
    ASSERT_NE(s, nullptr);
    tavCloseStorage(s);
  });
  // No mini sector is taken: the same 2560 bytes as the root alone. The empty stream and the
  // root start at the end-of-chain mark, the storage at 0; E, the lower middle of E and S, is
  // the tree's root.
  ASSERT_EQ(bytes.size(), 2560u);
  EXPECT_EQ(sector(bytes, 0), expectedEntry("Root Entry", 5, F, F, 1, E, 0) + expectedEntry("E", 2, F, 2, F, E, 0) +
                                  expectedEntry("S", 1, F, F, F, 0, 0) + unusedEntries(1));
}

TEST(WriteLayout, OneMiniStreamOf100Bytes) {
  TempDir dir;
  const std::string data = pattern(100);
  const std::string bytes = writeContainer(dir, [&](void *, void *root) { writeStream(root, "A", data); });
  ASSERT_EQ(bytes.size(), 3072u);
  EXPECT_EQ(bytes.substr(0, 512), expectedHeader(1, 1, 2, 1, E, 0, {3, 4}));
  EXPECT_EQ(sector(bytes, 0), data + std::string(412, '\0'));  // mini sectors 0 and 1, then unused
  EXPECT_EQ(sector(bytes, 1), expectedEntry("Root Entry", 5, F, F, 1, 0, 128) +
                                  expectedEntry("A", 2, F, F, F, 0, 100) + unusedEntries(2));
  EXPECT_EQ(sector(bytes, 2), fatSector({{0, 1}, {1, E}}));  // the MiniFAT
  EXPECT_EQ(sector(bytes, 3), fatSector({{0, E}, {1, E}, {2, E}, {3, FD}, {4, FD}}));
  EXPECT_EQ(sector(bytes, 4), std::string(512, '\xFF'));
}

TEST(WriteLayout, SecondMiniStreamFillsTheSameSector) {
  TempDir dir;
  const std::string a = pattern(100, 1), b = pattern(10, 2);
  const std::string bytes = writeContainer(dir, [&](void *, void *root) {
    writeStream(root, "A", a);
    writeStream(root, "B", b);
  });
  ASSERT_EQ(bytes.size(), 3072u);
  EXPECT_EQ(sector(bytes, 0), a + std::string(28, '\0') + b + std::string(374, '\0'));
  EXPECT_EQ(sector(bytes, 2), fatSector({{0, 1}, {1, E}, {2, E}}));
  EXPECT_EQ(getU32(bytes, sectorOffset(1) + 120), 192u);  // the mini stream: three mini sectors
  EXPECT_EQ(sector(bytes, 1).substr(256, 128), expectedEntry("B", 2, F, F, F, 2, 10));
}

TEST(WriteLayout, FiveEntriesTakeTwoChainedDirectorySectors) {
  TempDir dir;
  const std::string bytes = writeContainer(dir, [&](void *, void *root) {
    for (const char *name : {"A", "B", "C", "D"}) writeStream(root, name, pattern(20));
  });
  const uint32_t firstDir = getU32(bytes, 48);
  EXPECT_EQ(firstDir, 1u);  // after the mini stream's sector
  const std::string fat = sector(bytes, getU32(bytes, 76));
  EXPECT_EQ(getU32(fat, 4 * firstDir), firstDir + 1);
  EXPECT_EQ(getU32(fat, 4 * (firstDir + 1)), E);
  const std::string second = sector(bytes, firstDir + 1);
  EXPECT_EQ(second.substr(0, 128), expectedEntry("D", 2, F, F, F, 3, 20));
  EXPECT_EQ(second.substr(128), unusedEntries(3));
  EXPECT_EQ(getU32(bytes, 60), firstDir + 2);  // the MiniFAT follows the directory
}

TEST(WriteLayout, NameOf31CharactersFillsTheNameField) {
  TempDir dir;
  const std::string name(31, 'N');
  const std::string bytes = writeContainer(dir, [&](void *, void *root) { writeStream(root, name.c_str(), "x"); });
  const std::string entry = sector(bytes, 1).substr(128, 128);
  EXPECT_EQ(getU16(entry, 64), 64u);
  for (size_t i = 0; i < 31; ++i) EXPECT_EQ(entry.substr(2 * i, 2), std::string("N\0", 2));
  EXPECT_EQ(entry.substr(62, 2), std::string(2, '\0'));
}

TEST(WriteLayout, StreamsOf4096And5000BytesLiveInFatSectors) {
  struct Case {
    size_t size;
    uint32_t sectors;
  };
  for (const Case c : {Case{4096, 8}, Case{5000, 10}}) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    const std::string data = pattern(c.size);
    const std::string bytes = writeContainer(dir, [&](void *, void *root) { writeStream(root, "Big", data); });
    // The stream's sectors come first and hold the data, then zeros to the sector's end.
    EXPECT_EQ(bytes.substr(512, data.size()), data);
    EXPECT_EQ(bytes.substr(512 + data.size(), 512 * c.sectors - data.size()), std::string(512 * c.sectors - data.size(), '\0'));
    const uint32_t dirSector = c.sectors;
    EXPECT_EQ(getU32(bytes, 48), dirSector);
    const std::string dirBytes = sector(bytes, dirSector);
    // No mini stream: the root starts at the end-of-chain mark, with size 0.
    EXPECT_EQ(dirBytes.substr(0, 128), expectedEntry("Root Entry", 5, F, F, 1, E, 0));
    EXPECT_EQ(dirBytes.substr(128, 128), expectedEntry("Big", 2, F, F, F, 0, static_cast<uint32_t>(c.size)));
    const std::string fat = sector(bytes, getU32(bytes, 76));
    for (uint32_t s = 0; s < c.sectors; ++s) EXPECT_EQ(getU32(fat, 4 * s), s + 1 < c.sectors ? s + 1 : E);
    EXPECT_EQ(sector(bytes, dirSector + 1), std::string(512, '\xFF'));  // an empty MiniFAT
  }
}

TEST(WriteLayout, RewritesAfterSeeksChangePlacedAndBufferedBytes) {
  struct Case {
    size_t size;  // 5000: bytes 10..14 are already placed; 100: still in the buffer
  };
  for (const size_t size : {size_t{5000}, size_t{100}}) {
    SCOPED_TRACE(size);
    TempDir dir;
    std::string data = pattern(size);
    const std::string bytes = writeContainer(dir, [&](void *, void *root) {
      void *s = tavCreateStream(root, "S");
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(tavWrite(s, data.data(), static_cast<int32_t>(data.size())), static_cast<int32_t>(data.size()));
      EXPECT_EQ(tavSeek(s, 10, TAV_SEEK_START), 10);
      EXPECT_EQ(tavWrite(s, "HELLO", 5), 5);
      EXPECT_EQ(tavSeek(s, 0, TAV_SEEK_END), static_cast<int32_t>(size));  // the size did not change
      tavCloseStream(s);
    });
    data.replace(10, 5, "HELLO");
    // Placed or not, the bytes end up in the stream's first sector (the mini stream's, or the
    // stream's own).
    EXPECT_EQ(bytes.substr(512 + 10, 5), "HELLO");
    const std::string path = dir.file("out.cfb");
    OpenedContainer c(path);
    ASSERT_NE(c.root(), nullptr);
    EXPECT_EQ(readStream(c.root(), "S"), data);
  }
}

TEST(WriteLayout, SubStorageEntriesAndTheirClose) {
  TempDir dir;
  const std::string bytes = writeContainer(dir, [&](void *file, void *root) {
    void *sub = tavCreateStorage(file, root, "Sub");
    ASSERT_NE(sub, nullptr);
    writeStream(sub, "Inner", "abc");
    EXPECT_EQ(tavCloseStorage(sub), 0);  // writes nothing
  });
  const std::string dirBytes = sector(bytes, getU32(bytes, 48));
  EXPECT_EQ(dirBytes.substr(128, 128), expectedEntry("Sub", 1, F, F, 2, 0, 0));  // storages hold no data
  EXPECT_EQ(dirBytes.substr(256, 128), expectedEntry("Inner", 2, F, F, F, 0, 3));
}

// The FAT in memory at the close has 108 or 109 sectors: the stream's sectors plus the
// directory and the MiniFAT sector fill that many FAT sectors.
std::string containerWithFat(const TempDir &dir, uint32_t streamSectors) {
  return writeContainer(dir, [&](void *, void *root) { writeStream(root, "Big", pattern(size_t{512} * streamSectors)); });
}

TEST(WriteLayout, FatOf108SectorsFitsTheHeader) {
  TempDir dir;
  const std::string bytes = containerWithFat(dir, 13800);  // 13802 sectors before the FAT
  EXPECT_EQ(getU32(bytes, 72), 0u);
  EXPECT_EQ(getU32(bytes, 68), E);
  EXPECT_EQ(getU32(bytes, 44), 109u);  // the marking grew the FAT to all 109 sectors listed
  for (uint32_t k = 0; k < 109; ++k) ASSERT_EQ(getU32(bytes, 76 + 4 * k), 13802 + k);
  EXPECT_EQ(bytes.size(), 512u * (1 + 13802 + 109));
}

TEST(WriteLayout, FatOf109SectorsGetsADifatSector) {
  for (const uint32_t streamSectors : {13823u, 13950u}) {
    SCOPED_TRACE(streamSectors);
    TempDir dir;
    const std::string bytes = containerWithFat(dir, streamSectors);
    const uint32_t first = streamSectors + 2;  // the FAT region's first sector
    EXPECT_EQ(getU32(bytes, 72), 1u);
    EXPECT_EQ(getU32(bytes, 68), first + 111);  // the DIFAT sector follows the 111 FAT sectors
    const uint32_t headerCount = getU32(bytes, 44);
    // Readers require ceil((count - 109) / 127) DIFAT sectors: count 110 or 111.
    EXPECT_TRUE(headerCount == 110 || headerCount == 111) << headerCount;
    const std::string difat = sector(bytes, first + 111);
    EXPECT_EQ(getU32(difat, 0), first + 109);
    EXPECT_EQ(getU32(difat, 4), first + 110);
    for (uint32_t k = 2; k < 127; ++k) ASSERT_EQ(getU32(difat, 4 * k), F);
    EXPECT_EQ(getU32(difat, 508), E);  // the last DIFAT sector ends the chain
    EXPECT_EQ(bytes.size(), 512u * (1 + first + 112));
    OpenedContainer c(dir.file("out.cfb"));
    ASSERT_NE(c.root(), nullptr);
    EXPECT_EQ(readStream(c.root(), "Big"), pattern(size_t{512} * streamSectors));
  }
}

// The container's bytes do not depend on the sizes of the calls that wrote its streams: forty
// mini streams that fill sector after sector of the mini stream, with regular streams placed
// between them, in calls of 1 byte to 70000 bytes. Every stream reads back whole, in calls of
// every size too.
TEST(WriteLayout, CallSizesLeaveTheSameBytes) {
  TempDir dir;
  auto streamData = [](int i) { return i % 10 == 9 ? pattern(20000 + 4099 * i, i) : pattern(50 + 97 * i, i); };
  auto build = [&](size_t call) {
    return writeContainer(dir, [&](void *, void *root) {
      for (int i = 0; i < 40; ++i) {
        const std::string data = streamData(i);
        void *stream = tavCreateStream(root, numberedName('s', static_cast<size_t>(i)).c_str());
        ASSERT_NE(stream, nullptr);
        for (size_t done = 0; done < data.size(); done += call) {
          const auto n = static_cast<int32_t>(std::min(call, data.size() - done));
          ASSERT_EQ(tavWrite(stream, data.data() + done, n), n);
        }
        ASSERT_EQ(tavCloseStream(stream), 0);
      }
    });
  };
  const std::string reference = build(size_t{1} << 20);
  for (const size_t call : {1, 64, 512, 4095, 4096, 12289, 70000}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(build(call), reference);
  }
  OpenedContainer in(dir.file("out.cfb"));
  ASSERT_NE(in.root(), nullptr);
  for (const int32_t call : {1, 64, 4096, 65536, 70000}) {
    SCOPED_TRACE(call);
    for (int i = 0; i < 40; ++i) {
      void *stream = tavOpenStream(in.root(), numberedName('s', static_cast<size_t>(i)).c_str());
      ASSERT_NE(stream, nullptr);
      std::string got, buffer(static_cast<size_t>(call), '\0');
      for (int32_t n; (n = tavRead(stream, buffer.data(), call)) > 0;) got.append(buffer, 0, static_cast<size_t>(n));
      tavCloseStream(stream);
      ASSERT_EQ(got, streamData(i)) << i;
    }
  }
}

}  // namespace
}  // namespace img::test
