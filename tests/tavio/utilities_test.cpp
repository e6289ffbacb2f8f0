// File copying, temporary files on each of their three paths, base names and small
// allocations.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "im_gem2/hostutil.h"
#include "im_gem2/tavio.h"
#include "support/temp_dir.h"

using namespace img::test;

namespace {

// tavCopy returns 0, or minus the number of bytes it read but could not write; the three parts
// cover a full copy, an empty one and one where nothing can be written.
TEST(Utilities, CopyReportsWhatWasNotCopied) {
  TempDir dir;
  std::string source = dir.file("from"), destination = dir.file("to");
  std::string bytes(5000, '\0');
  // The narrowing makes the bytes run 0, 7, 14 and so on and repeat only after 256, so data
  // shifted by a few bytes would not compare equal.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  writeFile(source, bytes);
  writeFile(destination, "old contents that are longer than nothing");
  EXPECT_EQ(tavCopy(source.c_str(), destination.c_str()), 0);
  EXPECT_EQ(readFile(destination), bytes);

  // A missing source reads as empty; the destination is still created.
  std::string missing = dir.file("missing"), created = dir.file("created");
  EXPECT_EQ(tavCopy(missing.c_str(), created.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(created));
  EXPECT_EQ(std::filesystem::file_size(created), 0u);

  // A destination that cannot be created: every byte read is missing.
  std::string nowhere = dir.file("no/such/dir");
  EXPECT_EQ(tavCopy(source.c_str(), nowhere.c_str()), -5000);
}

TEST(Utilities, BaseNameWithoutExtension) {
  // Only the last extension goes, so x.y.txt becomes x.y, while .hidden is all extension and gives
  // an empty name. The first case cuts at the backslash and keeps the later slash; with no
  // backslash, as in /a/b.c, the last slash cuts.
  const std::pair<const char *, const char *> cases[] = {
      {"C:\\dir/x.y.txt", "dir/x.y"}, {"/a/b.c", "b"}, {"plain", "plain"},
      {"C:name.ini", "name"},         {"dir/", ""},    {".hidden", ""},
      {"a\\b\\c.d", "c"},
  };
  for (const auto &[path, name] : cases) {
    // The junk shows that an empty result is really written and not just left as it was.
    char out[64] = "xxxx";
    EXPECT_EQ(s_getname(out, path), out);
    EXPECT_STREQ(out, name) << path;
  }
  char inPlace[] = "/lib/libim_gem2.so";
  EXPECT_STREQ(s_getname(inPlace, inPlace), "libim_gem2");
}

TEST(Utilities, SmallAllocations) {
  // A request for no bytes must still give a block whose first byte can be read and is zero.
  auto *one = static_cast<unsigned char *>(memalloc(0));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one[0], 0);
  void *block = memalloc(1000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(block)[999], 0);
  EXPECT_EQ(if_free(&block), 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(if_free(&block), 0);  // a null pointer: nothing to do
  // if_free takes the address of a void pointer so that it can clear it, hence this copy of the
  // typed pointer.
  void *pointer = one;
  if_free(&pointer);
  EXPECT_EQ(if_free(nullptr), 0);
  EXPECT_STREQ(tavxxxx_str, "8.4.0");
}

// Native memory of the host, counted so the test sees it released.
int nativeLive = 0;
// The count goes up here and down in countingFree, so it returns to 0 only when each block has
// been freed.
void *countingAlloc(uint32_t size) {
  ++nativeLive;
  return std::calloc(1, size);
}
void *countingLock(void *block) { return block; }
int32_t countingUnlock(void *) { return 0; }
int32_t countingFree(void *block) {
  --nativeLive;
  std::free(block);
  return 0;
}

class TempFileName : public testing::Test {
 protected:
  // The options are not tied to a test, so a directory or opener left set would change the next
  // one; FallsBackToTmp needs neither to be set.
  void TearDown() override { UTResetOptions(); }

  static void expectFreshPrivateFile(const std::string &name, const std::filesystem::path &directory) {
    EXPECT_EQ(std::filesystem::path(name).parent_path(), directory);
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0) << name;
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
  }
};

TEST_F(TempFileName, CreatesThePrivateFileInTheHostsDirectory) {
  TempDir dir;
  UTSetNativeMemory(countingAlloc, countingLock, countingUnlock, countingFree);
  ASSERT_EQ(UTSetTempDirectory(dir.path().c_str()), 0);
  char first[TAV_TEMP_NAME_SIZE], second[TAV_TEMP_NAME_SIZE];
  // The result 1 means that a file was created; when a host opener takes the request the result is
  // 0.
  EXPECT_EQ(TAVGetTempFileName(nullptr, nullptr, 0, first), 1);
  EXPECT_EQ(TAVGetTempFileName(nullptr, nullptr, 0, second), 1);
  EXPECT_EQ(nativeLive, 0);
  expectFreshPrivateFile(first, dir.path());
  EXPECT_STRNE(first, second);
  // The caller reuses the file: opening it for writing truncates it.
  void *s = tavOpen(first, nullptr, TAV_OPEN_CREATE_WRITE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(tavWrite(s, "ini", 3), 3);
  EXPECT_EQ(tavClose(s), 0);
  EXPECT_EQ(readFile(first), "ini");
  // The remove mode gives back the value 1 cast to a pointer, not a stream, so there is nothing to
  // close.
  EXPECT_EQ(tavOpen(first, nullptr, TAV_OPEN_REMOVE), reinterpret_cast<void *>(1));
  EXPECT_EQ(tavOpen(second, nullptr, TAV_OPEN_REMOVE), reinterpret_cast<void *>(1));
}

TEST_F(TempFileName, FallsBackToTmp) {
  char name[TAV_TEMP_NAME_SIZE];
  EXPECT_EQ(TAVGetTempFileName(nullptr, nullptr, 0, name), 1);
  expectFreshPrivateFile(name, "/tmp");
  std::remove(name);

  // A host directory that does not exist, or whose path would not fit, gives way to /tmp too.
  for (const std::string &directory : {std::string("/nonexistent/tav"), std::string(300, 'd')}) {
    // The setter accepts both directories; they turn out unusable only when a name is asked for.
    ASSERT_EQ(UTSetTempDirectory(directory.c_str()), 0);
    EXPECT_EQ(TAVGetTempFileName(nullptr, nullptr, 0, name), 1);
    expectFreshPrivateFile(name, "/tmp");
    std::remove(name);
  }
}

// These are globals because the lambdas below must capture nothing to convert to plain function
// pointers.
int openerCalls = 0;
int objectsClosed = 0;
HostStreamObject tempObject{};

TEST_F(TempFileName, HostOpenerTakesTheRequest) {
  TempDir dir;
  ASSERT_EQ(UTSetTempDirectory(dir.path().c_str()), 0);
  HostStreamOpener opener = [](HostStreamObject **object, char *name, uint32_t flags) -> int32_t {
    ++openerCalls;
    if (*object != nullptr || flags != 0) return -1;
    std::strcpy(name, "host-chosen");
    tempObject.close = [](HostStreamObject *) -> int32_t { return ++objectsClosed, 0; };
    *object = &tempObject;
    return 0;
  };
  // The option takes the address of the function pointer and its size, 8 bytes on a 64-bit
  // platform.
  ASSERT_EQ(UTSetGlobalOption(UT_OPTION_STREAM_OPENER, &opener, 8), 0);
  char name[TAV_TEMP_NAME_SIZE] = "junk";
  // The opener succeeded, but its object is closed again, the name it wrote is cleared and no file
  // appears in the directory.
  EXPECT_EQ(TAVGetTempFileName(nullptr, nullptr, 0, name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(openerCalls, 1);
  EXPECT_EQ(objectsClosed, 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // An opener that declines leaves the other paths open.
  HostStreamOpener declining = [](HostStreamObject **, char *, uint32_t) -> int32_t { return 1; };
  ASSERT_EQ(UTSetGlobalOption(UT_OPTION_STREAM_OPENER, &declining, 8), 0);
  EXPECT_EQ(TAVGetTempFileName(nullptr, nullptr, 0, name), 1);
  expectFreshPrivateFile(name, dir.path());
}

}  // namespace
