// A write that fails (a full device or disk, the file size limit, a closed or broken
// standard output) ends gemconv with exit code 7 and the system's reason, and leaves no
// partial picture under the output's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "child_run.h"
#include "support/gem_drawing.h"

namespace {

using namespace img::test;
namespace fs = std::filesystem;

// A picture of some 20 KB: more than the file size limits below.
std::string largePicture() {
  Drawing d(pictureHeader(1000, 1000, 50, false));
  for (int16_t i = 0; i < 300; ++i) d.polyline({{i, 0}, {static_cast<int16_t>(1000 - i), 1000}, {500, i}});
  return d.finish();
}

class GemconvWriteFailure : public testing::Test {
 protected:
  void SetUp() override { writeFile(dir_.file("in.gem"), largePicture()); }
  ChildResult run(std::vector<std::string> args, const ChildSetup &setup) {
    args.insert(args.begin(), dir_.file("in.gem"));
    return runGemconvChild(args, setup, dir_);
  }
  TempDir dir_;
};

// A full device: a node of the test's own where the process may make one (so that a
// regression could only replace that copy), else the system's.
TEST_F(GemconvWriteFailure, FullDevice) {
  std::string full = dir_.file("full");
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0 || access(full.c_str(), W_OK) != 0) {
    if (geteuid() == 0) GTEST_SKIP() << "no device of the test's own can be made, and /dev/full is not to be risked";
    full = "/dev/full";
  }
  for (const char *format : {"svg", "trace"}) {
    const auto result = run({"-f", format, "-o", full}, {});
    EXPECT_EQ(result.exitCode, 7) << format << ": " << result.err;
    EXPECT_NE(result.err.find("gemconv: cannot write " + full + ": No space left on device"), std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::is_character_file(full));
  }
}

TEST_F(GemconvWriteFailure, StandardOutput) {
  struct Case {
    const char *name;
    int descriptor;  // for standard output; -1 closed
    const char *reason;
  };
  int broken[2];
  ASSERT_EQ(pipe(broken), 0);
  close(broken[0]);  // nobody reads
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const Case &c : {Case{"full", full, "No space left on device"}, Case{"closed", -1, "Bad file descriptor"},
                        Case{"broken pipe", broken[1], "Broken pipe"}}) {
    for (const char *format : {"svg", "trace"}) {
      const auto result = run({"-f", format, "-o", "-"}, {c.descriptor, -1});
      EXPECT_EQ(result.exitCode, 7) << c.name << " " << format << ": " << result.err;
      EXPECT_NE(result.err.find(std::string("gemconv: cannot write standard output: ") + c.reason), std::string::npos)
          << c.name << " " << format << ": " << result.err;
    }
  }
  close(broken[1]);
  close(full);
}

// The file size limit (as `ulimit -f` sets it) below the picture's size: a new output is not
// left behind, and an existing one, replaced or written through, keeps what it held.
TEST_F(GemconvWriteFailure, FileSizeLimit) {
  writeFile(dir_.file("old.svg"), "old picture");
  writeFile(dir_.file("linked.svg"), "old picture");
  fs::create_hard_link(dir_.file("linked.svg"), dir_.file("other-name.svg"));
  for (const char *output : {"new.svg", "old.svg", "linked.svg", "new.trace"}) {
    const auto result = run({"-o", dir_.file(output)}, {-2, 4096});
    EXPECT_EQ(result.exitCode, 7) << output << ": " << result.err;
    EXPECT_NE(result.err.find("gemconv: cannot write " + dir_.file(output) + ": File too large"), std::string::npos)
        << result.err;
  }
  EXPECT_FALSE(fs::exists(dir_.file("new.svg")));
  EXPECT_FALSE(fs::exists(dir_.file("new.trace")));
  EXPECT_EQ(readFile(dir_.file("old.svg")), "old picture");
  EXPECT_EQ(readFile(dir_.file("linked.svg")), "old picture");
  size_t entries = 0;
  for (const auto &entry : fs::directory_iterator(dir_.path())) entries += !entry.is_directory();
  EXPECT_EQ(entries, 4u);  // the input and the three old files: no temporary file left
}

}  // namespace
