// Interoperation with independent implementations of the format: every kind of container the
// library writes opens in python3-olefile and in libgsf's gsf tool with the same names and
// bytes, and containers that libgsf writes read back through the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "storage/container_io.h"
#include "support/cfb_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace img::test {
namespace {

// A letter followed by a number: a stream's name.
std::string numberedName(char letter, size_t number) {
  std::string name(1, letter);
  name += std::to_string(number);
  return name;
}


namespace fs = std::filesystem;

const char *kPython = "/usr/bin/python3";
const char *kGsf = "/usr/bin/gsf";

bool haveOlefile() {
  static const bool have = fs::exists(kPython) && runProcess({kPython, "-c", "import olefile"}).exitCode == 0;
  return have;
}
bool haveGsf() { return fs::exists(kGsf); }

// A tree of storages and streams, written to a container through the library and mirrored
// as a folder tree (storages as folders, streams as files).
struct Node {
  std::string name;
  bool storage = false;
  std::string data;
  std::vector<Node> children;
};

Node stream(const std::string &name, std::string data) { return {name, false, std::move(data), {}}; }
Node storage(const std::string &name, std::vector<Node> children) { return {name, true, "", std::move(children)}; }

void writeChildren(void *file, void *parent, const std::vector<Node> &children) {
  for (const Node &n : children) {
    if (n.storage) {
      void *s = tavCreateStorage(file, parent, n.name.c_str());
      ASSERT_NE(s, nullptr) << n.name;
      writeChildren(file, s, n.children);
      EXPECT_EQ(tavCloseStorage(s), 0);
    } else {
      writeStream(parent, n.name.c_str(), n.data);
    }
  }
}

void mirror(const fs::path &folder, const std::vector<Node> &children) {
  fs::create_directories(folder);
  for (const Node &n : children) {
    if (n.storage)
      mirror(folder / n.name, n.children);
    else
      writeFile((folder / n.name).string(), n.data);
  }
}

// Every stream of the tree, read back with gsf cat, and the names gsf lists.
void checkWithGsf(const std::string &container, const std::vector<Node> &children, const std::string &prefix,
                  std::set<std::string> *expectedNames, size_t *catBudget) {
  for (const Node &n : children) {
    const std::string path = prefix + n.name;
    expectedNames->insert(path);
    if (n.storage) {
      checkWithGsf(container, n.children, path + "/", expectedNames, catBudget);
    } else if (*catBudget > 0) {
      --*catBudget;
      const ProcessResult r = runProcess({kGsf, "cat", container, path});
      EXPECT_EQ(r.exitCode, 0) << path << ": " << r.err;
      EXPECT_EQ(r.err, "") << path;  // no warning
      EXPECT_TRUE(r.out == n.data) << path << ": gsf read " << r.out.size() << " bytes, want " << n.data.size();
    }
  }
}

std::set<std::string> gsfNames(const std::string &container) {
  const ProcessResult r = runProcess({kGsf, "list", container});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no warning
  std::set<std::string> names;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // "f  <date> <time>  <size> <path>" or "d  <size> <path>": the path is the last field.
    if (line.size() < 2 || (line[0] != 'f' && line[0] != 'd')) continue;
    const std::string path = line.substr(line.find_last_of(' ') + 1);
    if (path != "*root*") names.insert(path);
  }
  return names;
}

// Writes the tree, then checks the container with both readers.
uint32_t writeAndCheck(const std::vector<Node> &children, size_t gsfCats = 64) {
  TempDir dir;
  const std::string bytes = writeContainer(dir, [&](void *file, void *root) { writeChildren(file, root, children); });
  const std::string container = dir.file("out.cfb");
  mirror(dir.path() / "tree", children);
  if (haveOlefile()) {
    const ProcessResult r = runProcess({kPython, IMG_SOURCE_DIR "/tests/storage/olefile_check.py", container,
                                        (dir.path() / "tree").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  if (haveGsf()) {
    std::set<std::string> expected;
    size_t budget = gsfCats;
    checkWithGsf(container, children, "", &expected, &budget);
    EXPECT_EQ(gsfNames(container), expected);
  }
  return bytes.size() >= 512 ? getU32(bytes, 44) : 0;
}

class Interop : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveOlefile() && !haveGsf()) GTEST_SKIP() << "neither python3-olefile nor gsf is installed";
  }
};

TEST_F(Interop, EmptyRootAndNestedStorages) {
  writeAndCheck({});
  writeAndCheck({stream("Top", pattern(300, 1)),
                 storage("Outer", {storage("Middle", {stream("Leaf", pattern(5000, 2)), storage("Empty", {})}),
                                   stream("Side", pattern(64, 3))}),
                 storage("info", {stream("data", "x")})});
}

TEST_F(Interop, SixHundredStreamsCreatedInAscendingOrder) {
  std::vector<Node> streams;
  for (int i = 0; i < 600; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "S%03d", i);
    streams.push_back(stream(name, pattern(static_cast<size_t>(i % 7) * 10, static_cast<unsigned>(i))));
  }
  writeAndCheck({storage("Many", streams)}, 20);
}

TEST_F(Interop, AWideStorageAndOnlyEmptyStreams) {
  std::vector<Node> wide;
  for (int i = 0; i < 1500; ++i) wide.push_back(stream("__substg1.0_" + std::to_string(100000 + i), pattern(static_cast<size_t>(i % 5) * 9, static_cast<unsigned>(i))));
  writeAndCheck({storage("wide", wide)}, 10);
  writeAndCheck({stream("empty", ""), storage("s", {stream("also", "")})});
}

TEST_F(Interop, ManySmallStreamsAndStreamsAround4096Bytes) {
  std::vector<Node> small;
  for (int i = 0; i < 150; ++i)
    small.push_back(stream(numberedName('s', static_cast<size_t>(i)), pattern(static_cast<size_t>(i) * 13 % 700, static_cast<unsigned>(i))));
  std::vector<Node> edge;
  for (const size_t size : {4031, 4032, 4095, 4096, 4097, 4607, 4608, 4609, 8192})
    edge.push_back(stream(numberedName('e', size), pattern(size, static_cast<unsigned>(size))));
  writeAndCheck({storage("Small", small), storage("Edge", edge), stream("Tail", pattern(10))}, 200);
}

TEST_F(Interop, MultiMegabyteStreamsAroundTheDifatThresholds) {
  // A stream of k sectors leaves k + 2 sectors to the FAT at close: these sizes give header FAT
  // counts from 108 to 112 and from 234 to 238, with and without DIFAT sectors.
  std::set<uint32_t> headerCounts;
  for (const uint32_t fat : {107u, 108u, 109u, 110u, 111u, 112u, 231u, 232u, 233u, 234u, 235u, 236u, 237u, 238u}) {
    for (const uint32_t sectors : {fat * 128 - 125, fat * 128 - 2}) {
      SCOPED_TRACE(sectors);
      headerCounts.insert(writeAndCheck({stream("Big", pattern(size_t{512} * sectors - 100, sectors))}));
    }
  }
  // The header counts cover both ranges (a count is skipped where the DIFAT size jumps).
  for (const auto &[low, high] : {std::pair{108u, 112u}, std::pair{234u, 238u}}) {
    size_t inRange = 0;
    for (const uint32_t count : headerCounts) inRange += count >= low && count <= high;
    EXPECT_GE(inRange, 4u) << low << ".." << high;
  }
}

// Containers that libgsf writes, read back through the library.
TEST(InteropFromGsf, GsfCreateoleReadsBackIdentically) {
  if (!haveGsf()) GTEST_SKIP() << "gsf is not installed";
  TempDir dir;
  const fs::path tree = dir.path() / "tree";
  std::vector<Node> many;
  for (int i = 0; i < 300; ++i) many.push_back(stream(numberedName('n', static_cast<size_t>(1000 + i)), pattern(static_cast<size_t>(i), static_cast<unsigned>(i))));
  const std::vector<Node> children = {stream("alpha", pattern(100, 1)), stream("big", pattern(300000, 2)),
                                      storage("sub", {stream("inner", pattern(4096, 3)), storage("deep", {stream("z", "zz")})}),
                                      storage("many", many)};
  mirror(tree, children);
  std::vector<std::string> argv = {kGsf, "createole", (dir.path() / "gsf.ole").string()};
  for (const Node &n : children) argv.push_back(n.name);
  ProcessOptions options;
  options.workingDirectory = tree.string();
  const ProcessResult made = runProcess(argv, options);
  ASSERT_EQ(made.exitCode, 0) << made.err;

  OpenedContainer c((dir.path() / "gsf.ole").string());
  ASSERT_NE(c.root(), nullptr);
  EXPECT_EQ(readStream(c.root(), "alpha"), pattern(100, 1));
  EXPECT_EQ(readStream(c.root(), "big"), pattern(300000, 2));
  void *sub = tavOpenStorage(c.root(), "sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(readStream(sub, "inner"), pattern(4096, 3));
  void *deep = tavOpenStorage(sub, "deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(readStream(deep, "z"), "zz");
  tavCloseStorage(deep);
  tavCloseStorage(sub);
  // libgsf links each storage's children as one chain: the last of 300 lies 300 levels deep.
  void *m = tavOpenStorage(c.root(), "many");
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(readStream(m, numberedName('n', static_cast<size_t>(1000 + i)).c_str()), pattern(static_cast<size_t>(i), static_cast<unsigned>(i))) << i;
  tavCloseStorage(m);
}

}  // namespace
}  // namespace img::test
