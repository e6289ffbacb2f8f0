// The sibling trees the writer builds (their order, refused names) and misuse of the writing
// API that must not reach freed or foreign memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "im_gem2/platform.h"
#include "storage/container_io.h"
#include "support/cfb_builder.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

// Directory entry `index` of a container the library wrote (its directory is contiguous).
std::string entryBytes(const std::string &bytes, uint32_t index) {
  return bytes.substr(sectorOffset(getU32(bytes, 48) + index / 4) + (index % 4) * 128, 128);
}

TEST(SiblingOrder, LengthFirstThenUpperCasedBytes) {
  TempDir dir;
  const std::string bytes = writeContainer(dir, [](void *, void *root) {
    for (const char *name : {"BB", "A", "BA", "Info", "data"}) writeStream(root, name, "x");
  });
  // Entries 1 BB, 2 A, 3 BA, 4 Info, 5 data. BB is the tree's root; A is shorter, so left of BB;
  // BA is as long as BB and smaller at its second byte: left of BB, then right of the shorter A.
  EXPECT_EQ(getU32(entryBytes(bytes, 0), 76), 1u);
  EXPECT_EQ(getU32(entryBytes(bytes, 1), 68), 2u);
  EXPECT_EQ(getU32(entryBytes(bytes, 2), 72), 3u);
  // Info is longer than BB: right of BB. data compares as DATA, before INFO: left of Info.
  EXPECT_EQ(getU32(entryBytes(bytes, 1), 72), 4u);
  EXPECT_EQ(getU32(entryBytes(bytes, 4), 68), 5u);
  EXPECT_EQ(getU32(entryBytes(bytes, 4), 72), 0xFFFFFFFFu);
}

TEST(SiblingOrder, RefusesLongAndDuplicateNames) {
  TempDir dir;
  writeContainer(dir, [](void *file, void *root) {
    const std::string name32(32, 'n');
    EXPECT_EQ(tavCreateStream(root, name32.c_str()), nullptr);
    EXPECT_EQ(tavCreateStorage(file, root, name32.c_str()), nullptr);
    writeStream(root, "Same", "1");
    EXPECT_EQ(tavCreateStream(root, "Same"), nullptr);
    EXPECT_EQ(tavCreateStream(root, "sAME"), nullptr);  // as the search compares names
    EXPECT_EQ(tavCreateStorage(file, root, "SAME"), nullptr);
    void *sub = tavCreateStorage(file, root, "Sub");
    ASSERT_NE(sub, nullptr);
    writeStream(sub, "Same", "2");  // another storage's children are another tree
    tavCloseStorage(sub);
  });
  OpenedContainer c(dir.file("out.cfb"));
  ASSERT_NE(c.root(), nullptr);
  EXPECT_EQ(readStream(c.root(), "same"), "1");
}

TEST(SiblingOrder, TheLibraryFindsEveryStreamOfALongAscendingRun) {
  TempDir dir;
  writeContainer(dir, [](void *, void *root) {
    for (int i = 0; i < 300; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "S%03d", i);
      writeStream(root, name, pattern(10, static_cast<unsigned>(i)));
    }
  });
  OpenedContainer c(dir.file("out.cfb"));
  ASSERT_NE(c.root(), nullptr);
  for (const int i : {0, 256, 257, 299}) {
    char name[8];
    std::snprintf(name, sizeof name, "S%03d", i);
    EXPECT_EQ(readStream(c.root(), name), pattern(10, static_cast<unsigned>(i))) << name;
  }
}

TEST(Misuse, RootUnderAnotherNameStillGetsItsMiniStream) {
  TempDir dir;
  const std::string bytes =
      writeContainer(dir, [](void *, void *root) { writeStream(root, "A", pattern(100)); }, "Top");
  EXPECT_EQ(getU32(entryBytes(bytes, 0), 116), 0u);
  EXPECT_EQ(getU32(entryBytes(bytes, 0), 120), 128u);
  OpenedContainer c(dir.file("out.cfb"));
  ASSERT_NE(c.root(), nullptr);
  EXPECT_EQ(readStream(c.root(), "A"), pattern(100));
}

TEST(Misuse, WritingContainersOpenNoStreamsAndForgetTheirTablesAtClose) {
  TempDir dir;
  const std::string path = dir.file("w.cfb");
  void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READWRITE);
  ASSERT_NE(file, nullptr);
  void *root = tavCreateStorage(file, nullptr, "Root Entry");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(tavCreateStorage(file, nullptr, "Root Entry"), nullptr);  // one root at a time
  void *sub = tavCreateStorage(file, root, "Sub");
  ASSERT_NE(sub, nullptr);
  writeStream(sub, "S", "abc");
  EXPECT_EQ(tavOpenStream(root, "S"), nullptr);
  EXPECT_EQ(tavOpenStream(sub, "S"), nullptr);
  void *stream = tavCreateStream(root, "T");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(tavOpenStream(stream, "T"), nullptr);  // a stream is no storage
  char byte;
  EXPECT_EQ(tavRead(stream, &byte, 1), -1);        // its bytes are still in its buffer
  tavCloseStream(stream);
  EXPECT_EQ(tavCloseStorage(sub), 0);
  EXPECT_EQ(tavCloseStorage(root), 0);
  // The file's own record no longer reaches the freed tables: it opens as a finished
  // container, which a writable file serves for storages but not for streams.
  void *reopened = tavOpenStorage(file, "Root Entry");
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(tavOpenStream(reopened, "T"), nullptr);
  EXPECT_EQ(tavCloseStorage(reopened), 0);
  tavClose(file);
  OpenedContainer c(path);
  ASSERT_NE(c.root(), nullptr);
  void *s = tavOpenStorage(c.root(), "Sub");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(readStream(s, "S"), "abc");
  tavCloseStorage(s);
}

TEST(Misuse, ContainerInAMemoryStreamGrowsByItsData) {
  void *handle = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, 4096);
  void *address = GlobalLock(handle);
  OpenDescriptor d{};
  d.source = &address;
  d.size = 4096;
  d.growBy = 1 << 20;
  void *file = tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE);
  ASSERT_NE(file, nullptr);
  void *root = tavCreateStorage(file, nullptr, "Root Entry");
  ASSERT_NE(root, nullptr);
  for (int i = 0; i < 50; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "M%02d", i);
    writeStream(root, name, pattern(100, static_cast<unsigned>(i)));
  }
  writeStream(root, "Big", pattern(1 << 20));
  EXPECT_EQ(tavCloseStorage(root), 0);
  EXPECT_EQ(tavClose(file), 0);
  // About 1 MB of data: the block holds it and a few growth steps, not one step per flush.
  const uint32_t blockSize = GlobalSize(GlobalHandle(address));
  EXPECT_LT(blockSize, 8u << 20);

  OpenDescriptor r{};
  r.source = &address;
  r.size = blockSize;
  void *in = tavOpen(nullptr, &r, TAV_OPEN_READ);
  ASSERT_NE(in, nullptr);
  void *readRoot = tavOpenStorage(in, "R");
  ASSERT_NE(readRoot, nullptr);
  EXPECT_EQ(readStream(readRoot, "M07"), pattern(100, 7));
  EXPECT_EQ(readStream(readRoot, "Big"), pattern(1 << 20));
  tavCloseStorage(readRoot);
  tavClose(in);
  GlobalFree(GlobalHandle(address));
}

}  // namespace
}  // namespace img::test
