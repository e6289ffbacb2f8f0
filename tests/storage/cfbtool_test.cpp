// cfbtool: a folder tree packed and unpacked again, listing and cat, and the exit codes of
// its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/cfb_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

namespace fs = std::filesystem;

// Runs the built program as a separate process, so the tests see its real exit code and output. An
// empty list starts it with no arguments at all.
ProcessResult cfbtool(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {CFBTOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv);
}

// The step of 7 alone repeats every 256 bytes, which would make all 512-byte sectors equal. The i
// / 511 term shifts them: with seed 1, byte 0 is 1 and byte 512 is 1 + 3584 + 1, which is 2 after
// truncation. Swapped sectors therefore show up in a comparison.
std::string bytesOf(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 511);
  return s;
}

// Every file and folder below `root`, with the files' bytes.
std::map<std::string, std::string> snapshot(const fs::path &root) {
  // Keys are relative to the root, so trees in different places compare equal. Folders get an
  // entry of their own; without it a lost empty folder would go unnoticed.
  std::map<std::string, std::string> out;
  for (const auto &e : fs::recursive_directory_iterator(root))
    out[fs::relative(e.path(), root).string()] = e.is_directory() ? "<folder>" : readFile(e.path().string());
  return out;
}

TEST(Cfbtool, PackListCatUnpackRoundTrip) {
  TempDir dir;
  const fs::path tree = dir.path() / "tree";
  fs::create_directories(tree / "docs" / "deep");
  fs::create_directories(tree / "empty");
  writeFile((tree / "readme").string(), "hello\n");
  writeFile((tree / "zero").string(), "");
  writeFile((tree / "docs" / "big.bin").string(), bytesOf(70000, 1));
  // 4096 bytes is the smallest size kept in ordinary sectors; shorter streams such as "readme" go
  // to the mini stream, so the tree covers both kinds of storage.
  writeFile((tree / "docs" / "deep" / "edge").string(), bytesOf(4096, 2));
  const std::string container = dir.file("out.cfb");

  const ProcessResult packed = cfbtool({"pack", container, tree.string()});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  const ProcessResult listed = cfbtool({"list", container});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // Names of equal length follow the alphabet, so docs precedes zero, and both precede the longer
  // empty. A storage's contents come directly after it.
  EXPECT_EQ(listed.out,
            "storage          -  docs/\n"
            "storage          -  docs/deep/\n"
            "stream        4096  docs/deep/edge\n"
            "stream       70000  docs/big.bin\n"
            "stream           0  zero\n"
            "storage          -  empty/\n"
            "stream           6  readme\n");  // each storage's children shortest name first
  // The upper-case folder name checks that path lookup ignores case.
  const ProcessResult cat = cfbtool({"cat", container, "DOCS/big.bin"});
  EXPECT_EQ(cat.exitCode, 0) << cat.err;
  // Compared inside EXPECT_TRUE so that a failure does not print 70000 bytes twice.
  EXPECT_TRUE(cat.out == bytesOf(70000, 1));

  const ProcessResult unpacked = cfbtool({"unpack", container, (dir.path() / "back").string()});
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  EXPECT_EQ(snapshot(dir.path() / "back"), snapshot(tree));
}

TEST(Cfbtool, FailuresHaveTheirExitCodes) {
  TempDir dir;
  fs::create_directories(dir.path() / "tree");
  writeFile((dir.path() / "tree" / "a").string(), "1");
  const std::string container = dir.file("ok.cfb");
  ASSERT_EQ(cfbtool({"pack", container, (dir.path() / "tree").string()}).exitCode, 0);
  writeFile(dir.file("text.txt"), "not a container");
  fs::create_directories(dir.path() / "long");
  // A directory entry has room for 31 characters and a terminator, so 32 is the shortest name that
  // cannot be packed.
  writeFile((dir.path() / "long" / std::string(32, 'x')).string(), "1");

  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  // 1 stands for wrong usage, 2 for missing input, 3 for a file that is no container, 4 for an
  // entry not found, 5 for an output that cannot be created and 6 for a name that cannot be
  // carried over. In "a/b", a is a stream and has nothing below it.
  const Case cases[] = {
      {{}, 1},
      {{"list"}, 1},
      {{"frobnicate", container}, 1},
      {{"list", dir.file("missing.cfb")}, 2},
      {{"list", dir.file("text.txt")}, 3},
      {{"cat", container, "b"}, 4},
      {{"cat", container, "a/b"}, 4},
      {{"pack", dir.file("x.cfb"), dir.file("no-such-folder")}, 2},
      {{"pack", dir.file("no/such/dir/x.cfb"), (dir.path() / "tree").string()}, 5},
      {{"pack", dir.file("long.cfb"), (dir.path() / "long").string()}, 6},
  };
  for (const Case &c : cases) {
    const ProcessResult r = cfbtool(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << testing::PrintToString(c.args) << r.err;
    if (c.exitCode != 0) {
      EXPECT_NE(r.err.find("cfbtool:"), std::string::npos);
    }
  }
  EXPECT_FALSE(fs::exists(dir.file("long.cfb")));  // a failed pack leaves no container
}

TEST(Cfbtool, UnpackKeepsUnsafeNamesInsideTheFolder) {
  CfbBuilder b;
  const uint32_t dots = b.addStream("..", "up");
  const uint32_t slash = b.addStream("a/b", "slash");
  const uint32_t fine = b.addStream("fine", "ok");
  // Entry 0 is the root; the streams can be reached only once they are linked below it.
  b.chainChildren(0, {dots, slash, fine});
  TempDir dir;
  writeFile(dir.file("bad.cfb"), b.build());
  // The target lies two levels down so that anything written through ".." lands in out/, where the
  // snapshot below would count it.
  const fs::path out = dir.path() / "out" / "inner";
  const ProcessResult r = cfbtool({"unpack", dir.file("bad.cfb"), out.string()});
  // The refused names set the exit code, yet the remaining stream is still unpacked.
  EXPECT_EQ(r.exitCode, 6) << r.err;
  EXPECT_EQ(readFile((out / "fine").string()), "ok");
  EXPECT_FALSE(fs::exists(out.parent_path() / "up"));
  EXPECT_EQ(snapshot(dir.path() / "out").size(), 2u);  // inner/ and inner/fine only
}

}  // namespace
}  // namespace img::test
