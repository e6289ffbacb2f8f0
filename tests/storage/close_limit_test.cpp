// A container written under a file-size limit (a full disk as far as the writer can tell):
// for a limit anywhere below the container's size, the close of the root reports the failure;
// at the size or above, everything succeeds and the file is whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "im_gem2/platform.h"
#include "storage/container_io.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

// What failed while the container was written, as the child's exit code.
constexpr int kWriteFailed = 1;      // a stream's write or close
constexpr int kRootCloseFailed = 2;  // tavCloseStorage of the root
constexpr int kFileCloseFailed = 4;  // tavClose of the file

// Mini streams, a stream of FAT sectors placed straight from the caller's buffer, a nested
// storage and enough entries for several directory sectors.
int writeSample(const std::string &path) {
  int failed = 0;
  void *file = tavOpen(const_cast<char *>(path.c_str()), nullptr, TAV_OPEN_READWRITE);
  if (file == nullptr) return 64;
  void *root = tavCreateStorage(file, nullptr, "Root Entry");
  if (root == nullptr) return 65;
  auto stream = [&](void *storage, const std::string &name, const std::string &data) {
    void *s = tavCreateStream(storage, name.c_str());
    if (s == nullptr) {
      failed |= kWriteFailed;
      return;
    }
    if (!data.empty() && tavWrite(s, data.data(), static_cast<int32_t>(data.size())) != static_cast<int32_t>(data.size()))
      failed |= kWriteFailed;
    if (tavCloseStream(s) != 0) failed |= kWriteFailed;
  };
  for (int i = 0; i < 9; ++i) stream(root, "small" + std::to_string(i), pattern(static_cast<size_t>(150 * i), i));
  stream(root, "large", pattern(30000, 99));
  void *sub = tavCreateStorage(file, root, "sub");
  if (sub != nullptr) {
    stream(sub, "inner", pattern(5000, 7));
    tavCloseStorage(sub);
  }
  if (tavCloseStorage(root) != 0) failed |= kRootCloseFailed;
  if (tavClose(file) != 0) failed |= kFileCloseFailed;
  return failed;
}

// Writes the sample in a child limited to `limit` bytes per file, SIGXFSZ ignored.
int writeUnderLimit(const std::string &path, rlim_t limit) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &bound) != 0) _exit(66);
    _exit(writeSample(path));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(CloseUnderFileSizeLimit, EveryCutIsReportedByTheRootsClose) {
  TempDir dir;
  const std::string whole = dir.file("whole.cfb");
  ASSERT_EQ(writeSample(whole), 0);
  const std::string expected = readFile(whole);
  const size_t size = expected.size();
  ASSERT_EQ(size % 512, 0u);
  // Every sector boundary, and a cut inside each sector, up to the whole size.
  for (size_t limit = 0; limit <= size + 512; limit += 256) {
    SCOPED_TRACE(limit);
    const std::string path = dir.file("cut" + std::to_string(limit) + ".cfb");
    const int failed = writeUnderLimit(path, limit);
    if (limit >= size) {
      EXPECT_EQ(failed, 0);
      EXPECT_EQ(readFile(path), expected);
    } else {
      ASSERT_LT(failed, 64) << "the child could not start its container";
      EXPECT_TRUE(failed & kRootCloseFailed) << failed;
    }
  }
}

// A memory container that cannot grow: a stream whose last bytes find no room fails its
// close, and so does the root's.
TEST(CloseOfAFullMemoryContainer, StreamAndRootReportTheFailure) {
  void *handle = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, 700);
  void *address = GlobalLock(handle);
  OpenDescriptor d{};
  d.source = &address;
  d.size = 700;
  d.growBy = 0;
  void *file = tavOpen(nullptr, &d, TAV_OPEN_CREATE_WRITE);
  ASSERT_NE(file, nullptr);
  void *root = tavCreateStorage(file, nullptr, "Root Entry");
  ASSERT_NE(root, nullptr);  // the header's 512 bytes fit
  void *stream = tavCreateStream(root, "S");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(tavWrite(stream, "0123456789", 10), 10);  // buffered
  EXPECT_EQ(tavCloseStream(stream), -1);               // the mini stream's sector does not fit
  EXPECT_EQ(tavCloseStorage(root), -1);
  tavClose(file);
  GlobalFree(GlobalHandle(address));
}

}  // namespace
}  // namespace img::test
