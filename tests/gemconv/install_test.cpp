// `cmake --install` of this build tree into a temporary prefix gives a working installation:
// the installed gemconv converts a metafile, and a program using the library builds both
// through find_package(im_gem2) and through pkg-config, and runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gemconv_run.h"
#include "support/gem_drawing.h"

namespace {

using namespace img::test;
namespace fs = std::filesystem;

// Installs the build tree once into a temporary prefix and checks what landed there from three
// sides: the files themselves, the installed program, and a small C program built against the
// installed library. The fixture holds the prefix in static members, so the tests share one
// installation and only read from it; each test does its own work in a folder of its own. A failed
// install is recorded with its log and then fails each test from `SetUp`. The C program prints the
// filter's version in hexadecimal, and both consumer tests look for that number, which shows that
// it compiled, linked, found the library at run time and called into it.
constexpr char kConsumer[] = R"c(#include <im_gem2.h>
#include <stdio.h>
int main(void) { printf("%x\n", (unsigned)TAVGetFilterVersion()); return 0; }
)c";

class GemconvInstall : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A pointer rather than an object, so the prefix lives exactly from here to
    // `TearDownTestSuite` and not until the process's static objects are destroyed.
    prefix_ = new TempDir;
    const auto result = runProcess({"/usr/bin/env", "cmake", "--install", IMG_BINARY_DIR, "--prefix",
                                    prefix_->path().string()});
    // Only noted here: an assertion in this static function would not name the test it belongs to,
    // so `SetUp` reports the failure with the log.
    installed_ = result.exitCode == 0;
    if (!installed_) installLog_ = result.out + result.err;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  // A fatal failure in `SetUp` keeps googletest from running the test's body, so no test goes on
  // with a half-filled prefix.
  void SetUp() override { ASSERT_TRUE(installed_) << installLog_; }
  static std::string at(const std::string &relative) { return prefix_->file(relative); }

  static TempDir *prefix_;
  static bool installed_;
  static std::string installLog_;
};

TempDir *GemconvInstall::prefix_ = nullptr;
bool GemconvInstall::installed_ = false;
std::string GemconvInstall::installLog_;

TEST_F(GemconvInstall, LibrariesSitTogetherWithHeadersAndPackageFiles) {
  // Paths are relative to the prefix. `EXPECT` rather than `ASSERT` lets one run name every
  // missing file.
  for (const char *file : {"lib/libim_gem2.so", "lib/libhostutil.so", "lib/libqv_unx2.so", "lib/libqv_unx2_cairo.so", "bin/gemconv",
                           "include/im_gem2.h", "include/im_gem2/filter.h", "lib/pkgconfig/im_gem2.pc",
                           "lib/cmake/im_gem2/im_gem2Config.cmake", "lib/cmake/im_gem2/im_gem2Targets.cmake",
                           "share/man/man1/gemconv.1", "share/bash-completion/completions/gemconv"})
    EXPECT_TRUE(fs::exists(at(file))) << file;
  // cfbtool's manual page and completion, once its folder has them.
  const std::string cfbtool = std::string(IMG_SOURCE_DIR) + "/tools/cfbtool/";
  EXPECT_TRUE(fs::exists(at("bin/cfbtool")));
  // The installed page is demanded only when the source folder has one; the program itself is
  // expected either way.
  if (fs::exists(cfbtool + "cfbtool.1")) {
    EXPECT_TRUE(fs::exists(at("share/man/man1/cfbtool.1")));
  }
  if (fs::exists(cfbtool + "cfbtool.bash")) {
    EXPECT_TRUE(fs::exists(at("share/bash-completion/completions/cfbtool")));
  }
  // The installed manual page and completion are the project's.
  EXPECT_TRUE(readFile(at("share/man/man1/gemconv.1")) == readFile(std::string(IMG_SOURCE_DIR) + "/tools/gemconv/gemconv.1"));
  // The comparison is made inside `EXPECT_TRUE` so that a mismatch does not print both files
  // whole.
  EXPECT_TRUE(readFile(at("share/bash-completion/completions/gemconv")) ==
              readFile(std::string(IMG_SOURCE_DIR) + "/tools/gemconv/gemconv.bash"));
}

TEST_F(GemconvInstall, InstalledGemconvConverts) {
  TempDir dir;
  Drawing d(pictureHeader(1000, 1000, 50, false));
  d.fill(1, 1, kRed).circle(500, 500, 300).charHeight(80).text(100, 100, "installed");
  writeFile(dir.file("in.gem"), d.finish());
  const auto installed = runProcess({at("bin/gemconv"), "-q", dir.file("in.gem"), "-o", dir.file("installed.svg")});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  // The build tree's gemconv converts the same input; equal bytes show that installing changed
  // nothing in what the program produces.
  ASSERT_EQ(gemconv({"-q", dir.file("in.gem"), "-o", dir.file("built.svg")}).exitCode, 0);
  EXPECT_TRUE(readFile(dir.file("installed.svg")) == readFile(dir.file("built.svg")));
  expectRendersAtItsSize(dir.file("installed.svg"));
}

TEST_F(GemconvInstall, ConsumerBuildsThroughPkgConfig) {
  TempDir dir;
  writeFile(dir.file("consumer.c"), kConsumer);
  // `set -e` also catches a failing pkg-config in the assignment to `flags`, since an assignment
  // takes the exit status of its command substitution. The rpath is needed because the temporary
  // prefix is not on the loader's search path: without it the consumer would link but not start.
  const std::string script = "set -e; flags=$(pkg-config --cflags --libs im_gem2); " IMG_C_COMPILER " " IMG_CONSUMER_FLAGS
                             " consumer.c $flags -Wl,-rpath,\"$(pkg-config --variable=libdir im_gem2)\" -o consumer; "
                             "./consumer";
  ProcessOptions options;
  options.workingDirectory = dir.path().string();
  options.setEnvironment = {{"PKG_CONFIG_PATH", at("lib/pkgconfig")}};
  const auto result = runProcess({"/bin/sh", "-c", script}, options);
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  // The whole output is compared, as the compiler is silent on standard output here. `%x` writes
  // no leading zeros, so 0x08000004 comes out as 8000004.
  EXPECT_EQ(result.out, "8000004\n");
}

TEST_F(GemconvInstall, ConsumerBuildsThroughFindPackage) {
  TempDir dir;
  writeFile(dir.file("consumer.c"), kConsumer);
  writeFile(dir.file("CMakeLists.txt"),
            "cmake_minimum_required(VERSION 3.25)\nproject(consumer C)\nfind_package(im_gem2 REQUIRED)\n"
            "add_executable(consumer consumer.c)\ntarget_link_libraries(consumer PRIVATE im_gem2::im_gem2)\n");
  // The prefix reaches the script as an environment variable and is expanded inside double quotes,
  // so its path needs no escaping in the script's text.
  const std::string script = "set -e; cmake -S . -B build -DCMAKE_C_COMPILER=" IMG_C_COMPILER
                             " -DCMAKE_C_FLAGS='" IMG_CONSUMER_FLAGS "' -DCMAKE_PREFIX_PATH=\"$PREFIX\"; "
                             "cmake --build build; build/consumer";
  ProcessOptions options;
  options.workingDirectory = dir.path().string();
  options.setEnvironment = {{"PREFIX", prefix_->path().string()}};
  const auto result = runProcess({"/bin/sh", "-c", script}, options);
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  // Searched for rather than compared, because cmake's configure and build steps write to the same
  // standard output before the consumer does.
  EXPECT_NE(result.out.find("8000004\n"), std::string::npos) << result.out;
}

}  // namespace
