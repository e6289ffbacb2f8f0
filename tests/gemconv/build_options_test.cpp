// A build without tests and benchmarks, in a clean build tree, needs neither GoogleTest nor
// Google Benchmark (CMake is told that neither can be found), and scripts/gemconv on it
// builds everything that is installed: `cmake --install` succeeds right after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using namespace img::test;
namespace fs = std::filesystem;

TEST(GemconvBuild, WithoutTestsAndBenchmarksThenInstall) {
  if (IMG_SANITIZED) GTEST_SKIP() << "the plain build runs this; a sanitized copy would only take longer";
  TempDir dir;
  const std::string build = dir.file("build");
  const auto configured = runProcess(
      {"/usr/bin/env", "cmake", "-S", IMG_SOURCE_DIR, "-B", build, "--no-warn-unused-cli", "-DCMAKE_BUILD_TYPE=Release",
       "-DCMAKE_CXX_COMPILER=" IMG_CXX_COMPILER, "-DCMAKE_C_COMPILER=" IMG_C_COMPILER, "-DIMG_BUILD_TESTS=OFF",
       "-DIMG_BUILD_BENCH=OFF", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"});
  ASSERT_EQ(configured.exitCode, 0) << configured.out << configured.err;

  ProcessOptions options;
  options.setEnvironment = {{"IMG_BUILD_DIR", build}, {"CMAKE_BUILD_PARALLEL_LEVEL", "4"}};
  const auto built = runProcess({std::string(IMG_SOURCE_DIR) + "/scripts/gemconv", "--version"}, options);
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
  EXPECT_EQ(built.out.rfind("gemconv ", 0), 0u) << built.out;

  const std::string prefix = dir.file("prefix");
  const auto installed = runProcess({"/usr/bin/env", "cmake", "--install", build, "--prefix", prefix});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  for (const char *file : {"bin/gemconv", "lib/libim_gem2.so", "lib/libqv_unx2.so", "lib/libqv_unx2_cairo.so", "lib/libhostutil.so",
                           "share/man/man1/gemconv.1", "share/bash-completion/completions/gemconv"})
    EXPECT_TRUE(fs::exists(fs::path(prefix) / file)) << file;
  EXPECT_EQ(runProcess({prefix + "/bin/gemconv", "--version"}).exitCode, 0);
}

}  // namespace
