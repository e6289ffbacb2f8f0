// The first step of the filter search, with the loader's answer about the searching library
// stood in for: a path without a directory, or no answer at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "im_gem2/sharedlib.h"
#include "platform/library_path.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace {

const char *gOwnPath = nullptr;

}  // namespace

namespace img::platform {
// Needs external linkage to take the library function's place, which is why the unnamed namespace
// is closed before it and opened again after.
const char *ownLibraryPath() { return gOwnPath; }
}  // namespace img::platform

namespace {

using img::test::ScopedCwd;
using img::test::ScopedEnv;
using img::test::TempDir;

struct StepCase {
  const char *title;
  const char *ownPath;
  // "probe.so" has 8 characters, so a delta of 0 gives 11 bytes: "./", the name and the
  // terminator. With -1 there are 10, one too few.
  int16_t capacityDelta;  // added to the name's length + 3, the room "./" needs
  const char *expected;   // "" stands for the name itself
};

// GoogleTest finds this by argument type, so it must stay in the namespace of StepCase. It prints
// the title in place of raw bytes.
void PrintTo(const StepCase &c, std::ostream *out) { *out << c.title; }

class FirstStep : public testing::TestWithParam<StepCase> {};

TEST_P(FirstStep, PutsDotSlashBeforeARelativeFindWhenItFits) {
  const StepCase &c = GetParam();
  const std::string name = "probe.so";
  TempDir dir;
  img::test::writeFile(dir.file(name), "x");
  TempDir elsewhere;
  // Both variables lead to an empty folder, so the file can only be found through the working
  // folder.
  ScopedEnv libraryPath("LD_LIBRARY_PATH", elsewhere.path().string());
  ScopedEnv path("PATH", elsewhere.path().string());
  ScopedCwd cwd(dir.path().string());
  gOwnPath = c.ownPath;
  char buffer[64];
  std::strcpy(buffer, name.c_str());
  const auto capacity = static_cast<int16_t>(name.size() + 3 + c.capacityDelta);
  // The file counts as found even without room for "./". The buffer then keeps the bare name,
  // which still leads to the file from the working folder.
  EXPECT_EQ(FindFilter(buffer, capacity), 1);
  EXPECT_STREQ(buffer, *c.expected ? c.expected : name.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStep,
    testing::Values(StepCase{"LoaderCannotTell", nullptr, 0, "./probe.so"},
                    StepCase{"LoaderCannotTellNoRoom", nullptr, -1, ""},
                    StepCase{"OwnPathWithoutDirectory", "libim_gem2.so", 0, "./probe.so"},
                    StepCase{"OwnPathWithoutDirectoryNoRoom", "libim_gem2.so", -1, ""}),
    [](const auto &info) { return std::string(info.param.title); });

// A name with a directory needs no "./", and putting one before it would make it point elsewhere.
TEST(FirstStepWithoutLoaderAnswer, KeepsAnAbsoluteNameAsItIs) {
  TempDir dir;
  const std::string file = dir.file("probe.so");
  img::test::writeFile(file, "x");
  gOwnPath = nullptr;
  char buffer[256];
  std::strcpy(buffer, file.c_str());
  EXPECT_EQ(FindFilter(buffer, sizeof buffer), 1);
  EXPECT_EQ(buffer, file);
}

TEST(FirstStepWithOwnDirectory, SkipsACandidateBeyondTheCandidateBuffer) {
  TempDir dir;
  // The candidate beside this library would have 1 + 1030 + 9 = 1040 characters. It must be passed
  // over without ending the search, which goes on to LD_LIBRARY_PATH and finds the file there.
  const std::string longDirectory = "/" + std::string(1030, 'd') + "/lib.so";
  gOwnPath = longDirectory.c_str();
  TempDir elsewhere;
  img::test::writeFile(elsewhere.file("probe.so"), "x");
  ScopedEnv libraryPath("LD_LIBRARY_PATH", elsewhere.path().string());
  char buffer[256] = "probe.so";
  EXPECT_EQ(FindFilter(buffer, sizeof buffer), 1);
  EXPECT_EQ(buffer, elsewhere.file("probe.so"));
}

}  // namespace
