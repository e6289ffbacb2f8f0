// gemconv's command line: every failure has its own exit code and a clear message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using img::test::runProcess;
using img::test::TempDir;

img::test::ProcessResult gemconv(std::vector<std::string> args, const img::test::ProcessOptions &options = {}) {
  args.insert(args.begin(), GEMCONV_PATH);
  return runProcess(args, options);
}

TEST(GemconvCli, HelpDocumentsEveryOption) {
  const auto result = gemconv({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char *option : {"-o", "-d", "-f", "--profile", "--setting", "--mode", "--input", "--filter",
                             "--quiet", "exit codes"})
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

struct Failure {
  const char *name;
  std::vector<std::string> args;  // "@" stands for the temporary folder
  int exitCode;
  const char *message;
};

class GemconvFailures : public testing::TestWithParam<Failure> {};

TEST_P(GemconvFailures, ExitWithTheirCodeAndSayWhy) {
  TempDir dir;
  img::test::writeFile(dir.file("text.gem"), "this is a text file, not a metafile\n");
  img::test::writeFile(dir.file("ok.gem"), std::string("\xFF\xFF\x0F\x00", 4) + std::string(26, '\0') + "\xFF\xFF");
  std::vector<std::string> args;
  for (std::string arg : GetParam().args) {
    if (const auto at = arg.find('@'); at != std::string::npos) arg.replace(at, 1, dir.path().string());
    args.push_back(arg);
  }
  const auto result = gemconv(args);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GemconvFailures,
    testing::Values(
        Failure{"NoInput", {}, 1, "no input metafile"},
        Failure{"UnknownOption", {"--frobnicate", "@/ok.gem"}, 1, "unknown option --frobnicate"},
        Failure{"BadInputKind", {"--input", "pipe", "@/ok.gem"}, 1, "--input takes file, memory or stream"},
        Failure{"BadMode", {"--mode", "x3", "@/ok.gem"}, 1, "--mode needs a number"},
        Failure{"OutputForTwoInputs", {"@/ok.gem", "@/ok.gem", "-o", "@/x.svg"}, 1, "-o takes one input"},
        Failure{"MissingInput", {"@/missing.gem", "-o", "@/x.svg"}, 2, "No such file or directory"},
        Failure{"NotAMetafile", {"@/text.gem", "-o", "@/x.svg"}, 3, "is not a GEM metafile"},
        Failure{"MissingOutputDirectory", {"-d", "@/nowhere", "@/ok.gem"}, 7, "no such directory"},
        Failure{"OutputInMissingFolder", {"@/ok.gem", "-o", "@/nowhere/x.svg"}, 7, "cannot write"},
        Failure{"OutputIsADirectory", {"@/ok.gem", "-o", "@"}, 7, "it is a directory"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
