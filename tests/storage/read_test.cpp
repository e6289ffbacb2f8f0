// Reading containers: the checks at open, the directory search, streams and their chains, and
// malformed files that must fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "im_gem2/platform.h"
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


std::string save(const TempDir &dir, const std::string &bytes, const std::string &name = "in.cfb") {
  writeFile(dir.file(name), bytes);
  return dir.file(name);
}

uint32_t docModeOf(void *stream) { return static_cast<StreamRecord *>(GlobalLock(stream))->docMode; }

// A small tree: root { Data (stream), ABC (storage) { X (storage) { Y } } , Big (stream) }.
struct SampleTree {
  CfbBuilder b;
  uint32_t data, abc, x, y, big;
  SampleTree() {
    data = b.addStream("Data", pattern(300, 1));
    abc = b.addStorage("ABC");
    x = b.addStorage("X");
    y = b.addStream("Y", pattern(70, 2));
    big = b.addStream("Big", pattern(9000, 3));
    b.chainChildren(0, {data, abc, big});
    b.chainChildren(abc, {x});
    b.chainChildren(x, {y});
  }
};

TEST(OpenChecks, RefuseContainersOutsideTheFormat) {
  struct Case {
    const char *what;
    size_t offset;
    uint32_t value;
    int width;
  };
  const Case cases[] = {
      {"wrong signature", 0, 0x12345678, 4}, {"sector shift 12", 30, 12, 2},  {"mini sector shift 7", 32, 7, 2},
      {"cutoff 8192", 56, 8192, 4},          {"byte order mark", 28, 0xFEFF, 2},
      // Counts whose table sizes overflow 32-bit arithmetic.
      {"FAT count * 512 overflows", 44, 0x00800000, 4}, {"MiniFAT count * 512 overflows", 64, 0x00800001, 4},
  };
  SampleTree tree;
  const std::string good = tree.b.build();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string bytes = good;
    if (c.width == 4) putU32(bytes, c.offset, c.value); else putU16(bytes, c.offset, static_cast<uint16_t>(c.value));
    const std::string path = save(dir, bytes);
    void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tavOpenStorage(file, "Root Entry"), nullptr);
    EXPECT_EQ(docModeOf(file), 0u);
    tavClose(file);
  }
}

TEST(OpenChecks, ShortHeaderAndTruncatedTablesFail) {
  SampleTree tree;
  const std::string good = tree.b.build();
  for (const size_t keep : {size_t{0}, size_t{40}, size_t{75}, size_t{512}, size_t{1024}}) {
    SCOPED_TRACE(keep);
    TempDir dir;
    OpenedContainer c(save(dir, good.substr(0, keep)));
    EXPECT_EQ(c.root(), nullptr);
  }
}

TEST(OpenChecks, FatLimitOfTheExtendedOpen) {
  SampleTree tree;
  tree.b.setMinFatSectors(3);
  TempDir dir;
  const std::string path = save(dir, tree.b.build());
  ASSERT_EQ(tree.b.fatSectorCount(), 3u);
  void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READ);
  EXPECT_EQ(tavOpenStorage_ex(file, "x", 3), nullptr);
  for (const uint64_t limit : {uint64_t{4}, uint64_t{0}}) {
    void *root = tavOpenStorage_ex(file, "x", limit);
    EXPECT_NE(root, nullptr) << limit;
    if (root) tavCloseStorage(root);
  }
  tavClose(file);
}

TEST(OpenChecks, DifatSectorsListTheFatBeyondTheHeader) {
  SampleTree tree;
  tree.b.setMinFatSectors(200);  // 200 FAT sectors: 109 in the header, 91 in one DIFAT sector
  TempDir dir;
  const std::string bytes = tree.b.build();
  ASSERT_EQ(tree.b.fatSectorCount(), 200u);
  ASSERT_EQ(tree.b.difatSectorCount(), 1u);
  OpenedContainer c(save(dir, bytes));
  ASSERT_NE(c.root(), nullptr);
  EXPECT_EQ(readStream(c.root(), "Big"), pattern(9000, 3));

  // A header claiming four billion DIFAT sectors reads only what the FAT count needs.
  std::string claims = bytes;
  putU32(claims, 72, 0xFFFFFFFF);
  OpenedContainer d(save(dir, claims, "claims.cfb"));
  ASSERT_NE(d.root(), nullptr);
  EXPECT_EQ(readStream(d.root(), "Data"), pattern(300, 1));
}

TEST(Search, NamesCaseTypesAndNesting) {
  SampleTree tree;
  TempDir dir;
  OpenedContainer c(save(dir, tree.b.build()));
  ASSERT_NE(c.root(), nullptr);
  EXPECT_EQ(readStream(c.root(), "data"), pattern(300, 1));  // ASCII case does not matter
  EXPECT_EQ(readStream(c.root(), "Nope"), "<missing>");
  // The type is not compared: a stream name opens as a storage, a storage name as a stream.
  void *asStorage = tavOpenStorage(c.root(), "Data");
  EXPECT_NE(asStorage, nullptr);
  if (asStorage) tavCloseStorage(asStorage);
  EXPECT_EQ(readStream(c.root(), "ABC"), "");
  // A storage inside a sub-storage is found only under that sub-storage.
  EXPECT_EQ(tavOpenStorage(c.root(), "X"), nullptr);
  void *abc = tavOpenStorage(c.root(), "abc");
  ASSERT_NE(abc, nullptr);
  void *x = tavOpenStorage(abc, "X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(readStream(x, "Y"), pattern(70, 2));
  EXPECT_EQ(tavOpenStream(x, "X"), nullptr);
  EXPECT_EQ(tavCloseStorage(x), 0);
  EXPECT_EQ(tavCloseStorage(abc), 0);
  // A storage handle is a stream too: seeks and reads on it reach its entry's data (the root's
  // is the mini stream: 320 + 128 bytes of mini sectors).
  EXPECT_EQ(tavSeek(c.root(), 0, TAV_SEEK_END), 448);
  // The root opens under any name: it is found by its type.
  void *again = tavOpenStorage(c.file(), "whatever");
  EXPECT_NE(again, nullptr);
  if (again) tavCloseStorage(again);
}

TEST(Search, CyclicTreeStopsAndLongChainsAreSearchedWhole) {
  CfbBuilder b;
  std::vector<uint32_t> children;
  for (int i = 0; i < 600; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "S%03d", i);
    children.push_back(b.addStream(name, std::string(1, static_cast<char>(i))));
  }
  b.chainChildren(0, children);  // 600 siblings in one right-leaning chain
  TempDir dir;
  const std::string bytes = b.build();
  {
    OpenedContainer c(save(dir, bytes));
    ASSERT_NE(c.root(), nullptr);
    EXPECT_EQ(readStream(c.root(), "S599"), std::string(1, static_cast<char>(599)));
  }
  // The last sibling links back to the first and to the root: the search ends, not found.
  std::string cyclic = bytes;
  const size_t last = sectorOffset(b.firstDirSector() + 600 / 4) + (600 % 4) * 128;
  putU32(cyclic, last + 72, children[0]);
  putU32(cyclic, last + 68, 0);
  OpenedContainer c(save(dir, cyclic, "cyclic.cfb"));
  ASSERT_NE(c.root(), nullptr);
  EXPECT_EQ(readStream(c.root(), "Missing"), "<missing>");
  EXPECT_EQ(readStream(c.root(), "S300"), std::string(1, static_cast<char>(300)));
}

// Directory entry `index` of a container the fixture builder made (its directory is contiguous).
size_t entryOffset(const CfbBuilder &b, uint32_t index) { return sectorOffset(b.firstDirSector() + index / 4) + (index % 4) * 128; }

TEST(Search, EmptyEntriesNeverMatchAndSharedNamesOpenTheFirstInPreOrder) {
  CfbBuilder b;
  const uint32_t ghost = b.add("Ghost", 0);  // an empty entry, first in the search's order
  const uint32_t twin = b.addStream("twin", "first");
  const uint32_t other = b.addStream("TWIN", "second");
  const uint32_t wide = b.addStream("AB", "ascii");
  const uint32_t high = b.addStream("AB", "high");  // its B becomes U+0142 below: read as "AB" too
  b.chainChildren(0, {ghost, twin, other, wide, high});
  TempDir dir;
  std::string bytes = b.build();
  bytes[entryOffset(b, high) + 3] = 0x01;
  OpenedContainer c(save(dir, bytes));
  ASSERT_NE(c.root(), nullptr);
  EXPECT_EQ(readStream(c.root(), "Anything"), "<missing>");
  EXPECT_EQ(readStream(c.root(), "Ghost"), "<missing>");
  EXPECT_EQ(readStream(c.root(), "Twin"), "first");
  EXPECT_EQ(readStream(c.root(), "ab"), "ascii");
}

TEST(Search, EveryChildOfAWideChainIsFound) {
  CfbBuilder b;
  std::vector<uint32_t> children;
  for (int i = 0; i < 3000; ++i) children.push_back(b.addStream(numberedName('N', static_cast<size_t>(i)), std::to_string(i)));
  b.chainChildren(0, children);
  TempDir dir;
  OpenedContainer c(save(dir, b.build()));
  ASSERT_NE(c.root(), nullptr);
  for (int i = 2999; i >= 0; --i) ASSERT_EQ(readStream(c.root(), numberedName('n', static_cast<size_t>(i)).c_str()), std::to_string(i));
  EXPECT_EQ(readStream(c.root(), "N3000"), "<missing>");
}

TEST(Streams, SizesOf2GiBOrMoreAreDamage) {
  CfbBuilder b;
  const uint32_t s = b.addStream("S", pattern(5000));
  b.chainChildren(0, {s});
  const std::string bytes = b.build();
  for (const uint32_t size : {0x80000000u, 0xF3000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    std::string damaged = bytes;
    putU32(damaged, entryOffset(b, s) + 120, size);
    TempDir dir;
    OpenedContainer c(save(dir, damaged));
    ASSERT_NE(c.root(), nullptr);
    void *stream = tavOpenStream(c.root(), "S");
    ASSERT_NE(stream, nullptr);
    char buffer[16];
    EXPECT_EQ(tavRead(stream, buffer, sizeof buffer), -1);
    EXPECT_EQ(tavSeek(stream, 0, TAV_SEEK_END), -1);
    tavCloseStream(stream);
  }
}

TEST(Streams, SeeksAndReadsAtTheEnds) {
  CfbBuilder b;
  b.chainChildren(0, {b.addStream("S", pattern(100))});
  TempDir dir;
  OpenedContainer c(save(dir, b.build()));
  void *s = tavOpenStream(c.root(), "S");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(tavSeek(s, 0, TAV_SEEK_END), 100);
  EXPECT_EQ(tavSeek(s, 10, TAV_SEEK_END), 90);
  EXPECT_EQ(tavSeek(s, -5, TAV_SEEK_START), 0);
  EXPECT_EQ(tavSeek(s, 1000000, TAV_SEEK_START), 100);
  EXPECT_EQ(tavSeek(s, 0, 3), -1);
  EXPECT_EQ(tavSeek(s, 0, TAV_SEEK_START), 0);
  char buffer[200];
  EXPECT_EQ(tavRead(s, buffer, 200), 100);
  EXPECT_EQ(std::string(buffer, 100), pattern(100));
  EXPECT_EQ(tavRead(s, buffer, 200), 0);
  EXPECT_EQ(tavSeek(s, 37, TAV_SEEK_START), 37);
  EXPECT_EQ(tavRead(s, buffer, 10), 10);
  EXPECT_EQ(std::string(buffer, 10), pattern(100).substr(37, 10));
  EXPECT_EQ(tavWrite(s, "x", 1), 0);  // a stream opened for reading takes no bytes
  EXPECT_EQ(tavCloseStream(s), 0);
}

TEST(Streams, BrokenChainsEndTheReadWithMinusOne) {
  struct Case {
    const char *what;
    size_t size;  // 9000: a FAT stream; 300: a mini stream
    bool loop;    // the chain loops back instead of ending early
  };
  for (const Case c : {Case{"short FAT chain", 9000, false}, Case{"looping FAT chain", 9000, true},
                       Case{"short mini chain", 300, false}, Case{"looping mini chain", 300, true}}) {
    SCOPED_TRACE(c.what);
    CfbBuilder b;
    const uint32_t s = b.addStream("S", pattern(c.size));
    b.chainChildren(0, {s});
    std::string bytes = b.build();
    const uint32_t start = b.entry(s).startSector;
    // The chain's second link: ends the chain, or points back to its start.
    if (c.size >= 4096) {
      const uint32_t second = b.fat()[start];
      putU32(bytes, sectorOffset(getU32(bytes, 76)) + 4 * second, c.loop ? start : 0xFFFFFFFE);
    } else {
      putU32(bytes, sectorOffset(getU32(bytes, 60)) + 4 * (start + 1), c.loop ? start : 0xFFFFFFFE);
    }
    TempDir dir;
    OpenedContainer oc(save(dir, bytes));
    ASSERT_NE(oc.root(), nullptr);
    void *stream = tavOpenStream(oc.root(), "S");
    ASSERT_NE(stream, nullptr);
    std::string buffer(c.size, '\0');
    const uint32_t unit = c.size >= 4096 ? 512 : 64;
    EXPECT_EQ(tavRead(stream, buffer.data(), static_cast<int32_t>(2 * unit)), static_cast<int32_t>(2 * unit));
    EXPECT_EQ(tavRead(stream, buffer.data(), static_cast<int32_t>(c.size)), -1);
    tavCloseStream(stream);
  }
}

TEST(Streams, MissingMiniFatFailsMiniStreamsOnly) {
  SampleTree tree;
  std::string bytes = tree.b.build();
  putU32(bytes, 64, 0);  // no MiniFAT sectors
  TempDir dir;
  OpenedContainer c(save(dir, bytes));
  ASSERT_NE(c.root(), nullptr);
  EXPECT_EQ(readStream(c.root(), "Data"), "<error>");
  EXPECT_EQ(readStream(c.root(), "Big"), pattern(9000, 3));
}

TEST(Streams, RecordsOverAHandedInFileKeepTheirOwnBuffers) {
  SampleTree tree;
  TempDir dir;
  const std::string path = save(dir, tree.b.build());
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  OpenDescriptor d{};
  d.file = f;
  void *file = tavOpen(nullptr, &d, TAV_OPEN_ADOPT);
  ASSERT_NE(file, nullptr);
  void *root = tavOpenStorage(file, "R");
  ASSERT_NE(root, nullptr);
  void *a = tavOpenStream(root, "Data");
  void *b = tavOpenStream(root, "Big");
  ASSERT_TRUE(a && b);
  // Alternate reads: each record's buffered bytes stay its own.
  std::string gotA, gotB;
  char buffer[100];
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(tavRead(a, buffer, 100), 100);
    gotA.append(buffer, 100);
    ASSERT_EQ(tavRead(b, buffer, 100), 100);
    gotB.append(buffer, 100);
  }
  EXPECT_EQ(gotA, pattern(300, 1));
  EXPECT_EQ(gotB, pattern(9000, 3).substr(0, 300));
  EXPECT_EQ(tavCloseStream(a), 0);
  EXPECT_EQ(tavCloseStream(b), 0);
  EXPECT_EQ(tavCloseStorage(root), 0);
  tavClose(file);
  std::fclose(f);
}

// A C stream over a string, of the host's own making (fopencookie): it has no descriptor.
class CookieFile {
 public:
  std::string data;
  FILE *file;
  CookieFile() {
    cookie_io_functions_t io{};
    io.read = [](void *c, char *buf, size_t n) -> ssize_t {
      CookieFile &self = *static_cast<CookieFile *>(c);
      const size_t got = self.at_ < self.data.size() ? std::min(n, self.data.size() - self.at_) : 0;
      std::memcpy(buf, self.data.data() + self.at_, got);
      self.at_ += got;
      return static_cast<ssize_t>(got);
    };
    io.write = [](void *c, const char *buf, size_t n) -> ssize_t {
      CookieFile &self = *static_cast<CookieFile *>(c);
      if (self.data.size() < self.at_ + n) self.data.resize(self.at_ + n);
      self.data.replace(self.at_, n, buf, n);
      self.at_ += n;
      return static_cast<ssize_t>(n);
    };
    io.seek = [](void *c, off64_t *offset, int whence) {
      CookieFile &self = *static_cast<CookieFile *>(c);
      const off64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(self.at_) : static_cast<off64_t>(self.data.size());
      if (from + *offset < 0) return -1;
      self.at_ = static_cast<size_t>(from + *offset);
      *offset = static_cast<off64_t>(self.at_);
      return 0;
    };
    file = fopencookie(this, "w+", io);
  }
  ~CookieFile() { std::fclose(file); }
  CookieFile(const CookieFile &) = delete;
  CookieFile &operator=(const CookieFile &) = delete;

 private:
  size_t at_ = 0;
};

// A container written to and read from C streams without a descriptor: long runs and reads
// straight into place go through the C stream instead of failing.
TEST(Streams, ContainersOverCStreamsWithoutADescriptor) {
  CookieFile out;
  const std::string big = pattern(70000, 4), small = pattern(3000, 5);
  {
    OpenDescriptor d{};
    d.file = out.file;
    void *file = tavOpen(nullptr, &d, TAV_OPEN_ADOPT);
    ASSERT_NE(file, nullptr);
    void *root = tavCreateStorage(file, nullptr, "Root Entry");
    ASSERT_NE(root, nullptr);
    writeStream(root, "Big", big);
    writeStream(root, "Small", small);
    EXPECT_EQ(tavCloseStorage(root), 0);
    EXPECT_EQ(tavClose(file), 0);
  }
  CookieFile in;
  in.data = out.data;
  OpenDescriptor d{};
  d.file = in.file;
  void *file = tavOpen(nullptr, &d, TAV_OPEN_ADOPT);
  ASSERT_NE(file, nullptr);
  void *root = tavOpenStorage(file, "Root Entry");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(readStream(root, "Big"), big);
  EXPECT_EQ(readStream(root, "Small"), small);
  void *stream = tavOpenStream(root, "Big");
  std::string whole(big.size(), '\0');
  EXPECT_EQ(tavRead(stream, whole.data(), static_cast<int32_t>(whole.size())), static_cast<int32_t>(big.size()));
  EXPECT_EQ(whole, big);
  tavCloseStream(stream);
  EXPECT_EQ(tavCloseStorage(root), 0);
  tavClose(file);
}

TEST(Streams, MemoryContainersRead) {
  SampleTree tree;
  std::string bytes = tree.b.build();
  // A memory stream's data ends at its last nonzero byte: the marker follows the data.
  bytes += '\xFF';
  void *handle = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, static_cast<uint32_t>(bytes.size() + 16));
  void *address = GlobalLock(handle);
  std::memcpy(address, bytes.data(), bytes.size());
  OpenDescriptor d{};
  d.source = &address;
  d.size = static_cast<uint32_t>(bytes.size() + 16);
  void *file = tavOpen(nullptr, &d, TAV_OPEN_READ);
  ASSERT_NE(file, nullptr);
  void *root = tavOpenStorage(file, "R");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(readStream(root, "Big"), pattern(9000, 3));
  EXPECT_EQ(readStream(root, "Data"), pattern(300, 1));
  tavCloseStorage(root);
  tavClose(file);
  GlobalFree(GlobalHandle(address));
}

// Streams read a byte at a time, in turns, with seeks and with other streams opened between
// the bytes (the opening reads the container through the storage's own record, docMode
// switched off and on again): each stream gives its own bytes, over a file and over memory.
TEST(Streams, ByteReadsInTurnsWithOpensAndSeeksBetween) {
  SampleTree tree;
  std::string bytes = tree.b.build();
  TempDir dir;
  const std::string path = save(dir, bytes);
  bytes += '\xFF';  // the memory stream's end marker
  void *handle = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, static_cast<uint32_t>(bytes.size()));
  void *address = GlobalLock(handle);
  std::memcpy(address, bytes.data(), bytes.size());
  OpenDescriptor d{};
  d.source = &address;
  d.size = static_cast<uint32_t>(bytes.size());
  for (const bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "memory" : "file");
    void *file = inMemory ? tavOpen(nullptr, &d, TAV_OPEN_READ) : tavOpen(const_cast<char *>(path.c_str()), nullptr, 0);
    ASSERT_NE(file, nullptr);
    void *root = tavOpenStorage(file, "R");
    ASSERT_NE(root, nullptr);
    // The root's record read the header from the container's buffer; its own reads go to the
    // compound layer, one byte as forty.
    unsigned char byte = 0;
    unsigned char forty[40];
    const int32_t one = tavRead(root, &byte, 1);
    ASSERT_EQ(tavSeek(root, 0, TAV_SEEK_START), 0);
    ASSERT_EQ(tavRead(root, forty, 40), one > 0 ? 40 : one);
    if (one > 0) {
      EXPECT_EQ(byte, forty[0]);
    }
    void *big = tavOpenStream(root, "Big");
    ASSERT_NE(big, nullptr);
    const std::string bigBytes = pattern(9000, 3), dataBytes = pattern(300, 1);
    std::string gotBig, gotData;
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(tavRead(big, &byte, 1), 1);
      gotBig += static_cast<char>(byte);
    }
    void *data = tavOpenStream(root, "Data");
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(tavRead(data, &byte, 1), 1);
      gotData += static_cast<char>(byte);
      ASSERT_EQ(tavRead(big, &byte, 1), 1);
      gotBig += static_cast<char>(byte);
    }
    EXPECT_EQ(tavRead(data, &byte, 1), 0);
    EXPECT_EQ(gotData, dataBytes);
    EXPECT_EQ(gotBig, bigBytes.substr(0, 400));
    void *abc = tavOpenStorage(root, "ABC");  // another search through the root's record
    ASSERT_NE(abc, nullptr);
    ASSERT_EQ(tavSeek(big, 8990, TAV_SEEK_START), 8990);
    std::string tail;
    while (tavRead(big, &byte, 1) == 1) tail += static_cast<char>(byte);
    EXPECT_EQ(tail, bigBytes.substr(8990));
    ASSERT_EQ(tavSeek(data, 7, TAV_SEEK_START), 7);
    ASSERT_EQ(tavRead(data, &byte, 1), 1);
    EXPECT_EQ(byte, static_cast<unsigned char>(dataBytes[7]));
    EXPECT_EQ(tavCloseStream(big), 0);
    EXPECT_EQ(tavCloseStream(data), 0);
    EXPECT_EQ(tavCloseStorage(abc), 0);
    EXPECT_EQ(tavCloseStorage(root), 0);
    // The container's own stream reads its bytes as before.
    ASSERT_EQ(tavSeek(file, 0, TAV_SEEK_START), 0);
    std::string head;
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(tavRead(file, &byte, 1), 1);
      head += static_cast<char>(byte);
    }
    EXPECT_EQ(head, bytes.substr(0, 8));
    tavClose(file);
  }
  GlobalFree(GlobalHandle(address));
}

TEST(Chains, GetSectAndGetEndSect) {
  const uint32_t table[8] = {1, 2, 0xFFFFFFFE, 4, 0xFFFFFFFE, 7, 0xFFFFFFFF, 3};
  EXPECT_EQ(tavGetSect(5, 1000, 512, table, 8), 7u);   // one link
  EXPECT_EQ(tavGetSect(5, 1500, 512, table, 8), 3u);   // two links
  EXPECT_EQ(tavGetSect(9, 4000, 512, table, 8), 9u);   // start outside the table
  EXPECT_EQ(tavGetSect(0, 5000, 512, table, 8), 0xFFFFFFFEu);  // the chain ended first
  EXPECT_EQ(tavGetEndSect(0, table), 2u);
  EXPECT_EQ(tavGetEndSect(5, table), 4u);
  const uint32_t loop[3] = {1, 2, 0};
  tavGetEndSect(0, loop);  // returns instead of looping
}

TEST(PtrBlocks, AllocResizeFree) {
  EXPECT_EQ(tavPtrGlobalAlloc(0), nullptr);
  auto *p = static_cast<uint8_t *>(tavPtrGlobalReAlloc(nullptr, 16, 0));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
  p[15] = 7;
  auto *q = static_cast<uint8_t *>(tavPtrGlobalReAlloc(p, 64, 0));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[15], 7);
  EXPECT_EQ(q[63], 0);
  EXPECT_EQ(GlobalLock(tavPtrGlobalHandle(q)), q);
  EXPECT_EQ(tavPtrGlobalReAlloc(q, 0, 0), nullptr);
  EXPECT_EQ(tavPtrGlobalFree(nullptr), nullptr);
  EXPECT_EQ(tavPtrGlobalFree(tavPtrGlobalAlloc(8)), nullptr);
}

}  // namespace
}  // namespace img::test

namespace img::test {
namespace {

// Reads everything the library can reach in a container: each stream of the sample tree, the
// sub-storages, and a name that is not there.
void readWhatever(void *root) {
  for (const char *name : {"Data", "Big", "Missing"}) readStream(root, name);
  if (void *abc = tavOpenStorage(root, "ABC")) {
    if (void *x = tavOpenStorage(abc, "X")) {
      readStream(x, "Y");
      tavCloseStorage(x);
    }
    tavCloseStorage(abc);
  }
}

TEST(Damage, RandomlyDamagedContainersFailCleanly) {
  SampleTree tree;
  const std::string good = tree.b.build();
  TempDir dir;
  const std::string path = dir.file("damaged.cfb");
  uint32_t seed = 12345;
  int refused = 0, opened = 0;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    // A few bytes set at random: the header, the directory and MiniFAT (first sectors) or the
    // FAT (last sector).
    const int changes = 1 + static_cast<int>(next() % 6);
    for (int i = 0; i < changes; ++i) {
      const size_t at = next() % 2 ? next() % (512 * 4) : bytes.size() - 1 - next() % 512;
      bytes[at] = static_cast<char>(next() % 4 == 0 ? 0xFF : next());
    }
    if (round % 10 == 0) bytes.resize(next() % bytes.size());
    writeFile(path, bytes);
    OpenedContainer c(path);
    if (c.root() == nullptr) {
      ++refused;
      continue;
    }
    ++opened;
    readWhatever(c.root());
    EXPECT_EQ(readStream(c.root(), "Missing"), "<missing>") << "round " << round;
  }
  // Each container is refused at the open or read to its ends; both happen, neither crashes.
  EXPECT_GT(refused, 0);
  EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace img::test

namespace img::test {
namespace {

// A host procedure serving a container's bytes from memory.
struct HostBytes {
  std::string bytes;
  size_t position = 0;
};

intptr_t hostProcedure(void *stream, uint32_t op, void *data, uint32_t count) {
  auto *host = static_cast<HostBytes *>(stream);
  switch (op) {
    case TAV_OP_OPEN: return reinterpret_cast<intptr_t>(host);
    case TAV_OP_READ: {
      const size_t n = std::min<size_t>(count, host->bytes.size() - host->position);
      std::memcpy(data, host->bytes.data() + host->position, n);
      host->position += n;
      return static_cast<intptr_t>(n);
    }
    case TAV_OP_SEEK: {
      const int64_t from = count == 0 ? 0 : count == 1 ? int64_t(host->position) : int64_t(host->bytes.size());
      const int64_t target = from + *static_cast<const int32_t *>(data);
      if (target < 0 || target > int64_t(host->bytes.size())) return -1;
      host->position = static_cast<size_t>(target);
      return static_cast<intptr_t>(target);
    }
    default: return 0;
  }
}

TEST(Streams, CallbackContainersRead) {
  SampleTree tree;
  HostBytes host{tree.b.build()};
  OpenDescriptor d{};
  d.source = &host;
  d.callback = hostProcedure;
  void *file = tavOpen(nullptr, &d, TAV_OPEN_READ);
  ASSERT_NE(file, nullptr);
  void *root = tavOpenStorage(file, "R");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(readStream(root, "Big"), pattern(9000, 3));
  EXPECT_EQ(readStream(root, "Data"), pattern(300, 1));
  EXPECT_EQ(tavCloseStorage(root), 0);
  tavClose(file);
}

}  // namespace
}  // namespace img::test
