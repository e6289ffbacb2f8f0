// Real compound documents written by office programs (../shared/cfb-samples): each is listed
// and unpacked by cfbtool exactly as olefile reads it, its damaged streams refused; unpacked
// and packed again, it opens in olefile without a noted problem and in gsf without a warning,
// with the same streams and bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

namespace fs = std::filesystem;

struct Sample {
  const char *file;
  std::vector<std::string> damaged;  // streams whose entry claims more than the file holds
};

const Sample kSamples[] = {
    {"SampleShow.ppt", {}},
    {"SimpleMacro.xls", {}},
    {"44501.vsd", {}},
    {"lots-of-recipients.msg", {}},  // some 1,300 entries in one storage
    {"Notes.ole2", {}},              // a storage with an empty name
    // Names with UTF-16 units above 255; one stream claims 1,935,763,044 bytes, its chain none.
    {"unknown_properties.msg", {"__substg1.0_0040001F"}},
    // A stream claims 4,076,863,688 bytes in a 20 KB file.
    {"61300.xls", {"%05SummaryInformation"}},
};

ProcessResult run(std::vector<std::string> argv) { return runProcess(argv); }

TEST(CfbSamples, ReadAsOlefileReadsThemAndRepackedForEveryReader) {
  const fs::path samples = IMG_CFB_SAMPLES_DIR;
  if (!fs::is_directory(samples)) GTEST_SKIP() << samples << " is absent: the real documents are not here";
  if (run({"/usr/bin/python3", "-c", "import olefile"}).exitCode != 0 || !fs::exists("/usr/bin/gsf"))
    GTEST_SKIP() << "python3-olefile or gsf (libgsf-bin) is not installed";
  const std::string check = IMG_SOURCE_DIR "/tests/storage/sample_check.py";
  for (const Sample &sample : kSamples) {
    SCOPED_TRACE(sample.file);
    TempDir dir;
    const std::string original = (samples / sample.file).string();
    const ProcessResult listed = run({CFBTOOL_PATH, "list", original});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    writeFile(dir.file("listing"), listed.out);
    const std::string folder = dir.file("tree");
    const ProcessResult unpacked = run({CFBTOOL_PATH, "unpack", original, folder});
    EXPECT_EQ(unpacked.exitCode, sample.damaged.empty() ? 0 : 3) << unpacked.err;
    for (const std::string &stream : sample.damaged)
      EXPECT_NE(unpacked.err.find("stream " + stream + " is damaged"), std::string::npos) << unpacked.err;

    std::vector<std::string> compare = {"/usr/bin/python3", check, "original", original, dir.file("listing"), folder};
    compare.insert(compare.end(), sample.damaged.begin(), sample.damaged.end());
    const ProcessResult same = run(compare);
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;

    const std::string repacked = dir.file("repacked.cfb");
    const ProcessResult packed = run({CFBTOOL_PATH, "pack", repacked, folder});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    const ProcessResult readers = run({"/usr/bin/python3", check, "written", repacked, folder});
    EXPECT_EQ(readers.exitCode, 0) << readers.out << readers.err;
  }
}

}  // namespace
}  // namespace img::test
