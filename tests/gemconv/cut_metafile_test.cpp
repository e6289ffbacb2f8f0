// A metafile cut short, whichever way it reaches the filter: the picture holds what could be
// read, gemconv says that the file is cut, and the run ends with the "damaged" exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gemconv_run.h"
#include "support/gem_builder.h"

namespace {

using namespace img::test;

// A circle, a polyline and a bar, without the end record; the cuts fall after them.
std::string recordsBeforeTheCut() {
  return GemFile()
      .record(11, {{500, 500}, {0, 0}, {300, 0}}, {}, 4)
      .record(6, {{0, 0}, {1000, 1000}})
      .record(11, {{100, 100}, {200, 200}}, {}, 1)
      .bytes();
}

struct Cut {
  const char *name;
  std::string bytes;
  const char *how;
};

const Cut kCuts[] = {
    {"WithoutEndRecord", recordsBeforeTheCut(), "it ends without its end record"},
    {"InsideARecordHead", recordsBeforeTheCut() + GemFile().record(6, {{1, 2}, {3, 4}}).bytes().substr(30, 5),
     "it ends inside a record"},
    {"InsideTheVertices", recordsBeforeTheCut() + GemFile().record(6, {{1, 2}, {3, 4}, {5, 6}}).bytes().substr(30, 14),
     "it ends inside a record"},
    {"InsideTheEndRecord", recordsBeforeTheCut() + "\xFF", "it ends inside a record"},
};

struct Kind {
  const char *name;
  std::vector<std::string> args;  // before the input
  bool fromStandardInput;
};

const Kind kKinds[] = {
    {"File", {}, false},
    {"Memory", {"--input", "memory"}, false},
    {"Stream", {"--input", "stream"}, false},
    {"StandardInput", {}, true},
};

class GemconvCutMetafile : public testing::TestWithParam<std::tuple<Cut, Kind>> {};

TEST_P(GemconvCutMetafile, PictureOfWhatCouldBeReadAndDamagedExitCode) {
  const auto &[cut, kind] = GetParam();
  TempDir dir;
  writeFile(dir.file("cut.gem"), cut.bytes);
  std::vector<std::string> args = kind.args;
  ProcessOptions options;
  if (kind.fromStandardInput) options.input = cut.bytes;
  args.insert(args.end(), {"-f", "trace", kind.fromStandardInput ? "-" : dir.file("cut.gem"), "-o", dir.file("cut.trace")});
  const auto result = gemconv(args, options);
  const std::string trace = readFile(dir.file("cut.trace"));
  for (const char *drawn : {"\ncircle (500,500) 300\n", "\npolyline 2 (0,0) (1000,1000)\n", "\nrectangle (100,100) (200,200)\n"})
    EXPECT_NE(trace.find(drawn), std::string::npos) << drawn << " is not in\n" << trace;
  EXPECT_EQ(trace.substr(trace.size() >= 13 ? trace.size() - 13 : 0), "\ncloseDriver\n") << "the trace ends otherwise";
  EXPECT_EQ(result.exitCode, 4) << result.err;
  EXPECT_NE(result.err.find("damaged data: the metafile is cut short (" + std::string(cut.how) + ")"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.rfind("gemconv: ", 0), 0u) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Table, GemconvCutMetafile, testing::Combine(testing::ValuesIn(kCuts), testing::ValuesIn(kKinds)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// In a batch, a cut metafile counts as failed, with its picture written.
TEST(GemconvCutMetafileBatch, CountedAsFailedWithItsPicture) {
  TempDir dir;
  writeFile(dir.file("cut.gem"), recordsBeforeTheCut());
  writeFile(dir.file("whole.gem"), GemFile(GemHeader{}).record(6, {{0, 0}, {9, 9}}).end().bytes());
  const auto result = gemconv({dir.file("cut.gem"), dir.file("whole.gem")});
  EXPECT_EQ(result.exitCode, 4) << result.err;
  EXPECT_NE(result.err.find("gemconv: 1 converted, 1 failed (1 cut short, with the picture of what could be read)\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(readFile(dir.file("cut.svg")).find("</svg>"), std::string::npos);
}

}  // namespace
