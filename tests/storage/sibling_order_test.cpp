// The sibling trees the writer builds (their order, refused names) and misuse of the writing
// API that must not reach freed or foreign memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

TEST(SiblingOrder, BalancedByLengthFirstThenUpperCasedBytes) {
  TempDir dir;
  const std::string bytes = writeContainer(dir, [](void *, void *root) {
    for (const char *name : {"BB", "A", "BA", "Info", "data"}) writeStream(root, name, "x");
  });
  // Entries 1 BB, 2 A, 3 BA, 4 Info, 5 data; in order A, BA, BB, data (as DATA), Info. The
  // middle, BB, is the root; of A and BA the lower middle A, with BA to its right; of data and
  // Info, data, with Info to its right. Every entry is black.
  const uint32_t F = 0xFFFFFFFF;
  struct Links {
    uint32_t entry, left, right;
  };
  EXPECT_EQ(getU32(entryBytes(bytes, 0), 76), 1u);
  for (const Links l : {Links{1, 2, 5}, Links{2, F, 3}, Links{3, F, F}, Links{5, F, 4}, Links{4, F, F}}) {
    EXPECT_EQ(getU32(entryBytes(bytes, l.entry), 68), l.left) << l.entry;
    EXPECT_EQ(getU32(entryBytes(bytes, l.entry), 72), l.right) << l.entry;
  }
  for (uint32_t i = 0; i <= 5; ++i) EXPECT_EQ(entryBytes(bytes, i)[67], 1) << i;
}

// The tree under a storage's child link, checked to be the balanced tree of its in-order
// sequence: each subtree's root is the middle of its range (the lower middle for an even
// count). Returns the tree's depth.
size_t checkBalanced(const std::string &bytes, uint32_t top, std::vector<uint32_t> *inOrder) {
  if (top == 0xFFFFFFFF) return 0;
  const std::string e = entryBytes(bytes, top);
  std::vector<uint32_t> left, right;
  const size_t depthLeft = checkBalanced(bytes, getU32(e, 68), &left);
  const size_t depthRight = checkBalanced(bytes, getU32(e, 72), &right);
  EXPECT_TRUE(left.size() == right.size() || left.size() + 1 == right.size()) << top;
  inOrder->insert(inOrder->end(), left.begin(), left.end());
  inOrder->push_back(top);
  inOrder->insert(inOrder->end(), right.begin(), right.end());
  return 1 + std::max(depthLeft, depthRight);
}

TEST(SiblingOrder, WideStoragesAreBalancedWhateverTheOrderOfCreation) {
  for (const int order : {0, 1, 2}) {  // ascending, descending, scattered
    SCOPED_TRACE(order);
    TempDir dir;
    constexpr int kCount = 1300;
    const std::string bytes = writeContainer(dir, [&](void *, void *root) {
      for (int i = 0; i < kCount; ++i) {
        const int k = order == 0 ? i : order == 1 ? kCount - 1 - i : (i * 7919) % kCount;
        char name[16];
        std::snprintf(name, sizeof name, "S%05d", k);
        writeStream(root, name, "");
      }
    });
    std::vector<uint32_t> inOrder;
    EXPECT_EQ(checkBalanced(bytes, getU32(entryBytes(bytes, 0), 76), &inOrder), 11u);  // ceil(log2(1301))
    ASSERT_EQ(inOrder.size(), static_cast<size_t>(kCount));
    for (size_t i = 1; i < inOrder.size(); ++i)
      ASSERT_LT(entryBytes(bytes, inOrder[i - 1]).substr(0, 12), entryBytes(bytes, inOrder[i]).substr(0, 12));
    OpenedContainer c(dir.file("out.cfb"));
    ASSERT_NE(c.root(), nullptr);
    EXPECT_EQ(readStream(c.root(), "S00777"), "");
  }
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
